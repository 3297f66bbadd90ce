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
//     refused; a hidden or system file stays so;
//   - the temporary file is removed on failure, and by the system when the program ends
//     before the move (Ctrl+C, a closed console, a kill);
//   - just before the move the name is followed again: when it now leads to another file
//     (a link made or changed meanwhile) the write is refused. checkTarget, when given, is
//     called before anything is made and again just before the move, for a caller who
//     planned where the write lands; what it throws refuses the write the same way.
// File names are UTF-8.
//
// Errors (AutomationError), the path shown through Quoted: 76 "Path not found: PATH: why"
// when the folder does not exist, 75 "Path/File access error: PATH: why" for every other
// failure; nothing is left behind and the target is untouched.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// <windows.h> defines ReplaceFile as a macro for the system's own function; a file that
// includes it before this header would otherwise call a ReplaceFileA of ours that does not
// exist. (Include this header after <windows.h>.)
#undef ReplaceFile

namespace bt {

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes,
                 const std::function<void()>& checkTarget = {});

// Tests only: called once the temporary file holds the bytes, before it is flushed and
// moved, so that a test can end the program there. nullptr (the default) calls nothing.
void SetReplaceFilePauseForTests(void (*pause)());

}  // namespace bt
