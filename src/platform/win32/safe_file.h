#pragma once
// ReplaceFile: writes a whole file so that a reader sees either the old content or the new,
// never a partial write, and writes only the file it was asked to.
//
//   ReplaceFile("C:\\out\\brush.png", EncodePng(picture));
//
// The bytes go to a new file with a short unique name, created exclusively (CREATE_NEW) in
// the target's folder and flushed, which is then moved over the target (MoveFileExW, replace
// existing, write through):
//   - a symbolic link or junction stays: the file it leads to is replaced, in its folder;
//   - a target with other hard links becomes a new file: the other names keep the old content;
//   - an existing target that is not a file on a disk (a device such as NUL, a folder) is
//     refused; a hidden or system file stays so.
// File names are UTF-8.
//
// Errors (AutomationError), the path shown through Quoted: 76 "Path not found: PATH: why"
// when the folder does not exist, 75 "Path/File access error: PATH: why" for every other
// failure; nothing is left behind and the target is untouched.

#include <cstdint>
#include <string>
#include <vector>

namespace bt {

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace bt
