#pragma once
// ReplaceFile: writes a whole file so that a reader sees either the old content or the new,
// never a partial write. The bytes go to a new file in the target's folder, which is then
// moved over the target.
//
//   ReplaceFile("C:\\out\\brush.png", EncodePng(picture));
//
// Errors (AutomationError): 75 "Path/File access error: PATH (why)"; nothing is left behind.

#include <cstdint>
#include <string>
#include <vector>

namespace bt {

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace bt
