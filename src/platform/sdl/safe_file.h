#pragma once
// ReplaceFile: writes a whole file so that a reader sees either the old content or the new,
// never a partial write. The bytes go to a new file in the target's folder, which is then
// renamed over the target.
//
//   ReplaceFile("out/brush.png", EncodePng(picture));
//
// Errors (AutomationError): 76 "Path not found: PATH: why" when the folder does not exist,
// 75 "Path/File access error: PATH: why" for every other failure; nothing is left behind.

#include <cstdint>
#include <string>
#include <vector>

namespace bt {

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace bt
