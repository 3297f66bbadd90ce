#pragma once
// ReplaceFile: writes a whole file so that a reader sees either the old content or the new,
// never a partial write, and writes only the file it was asked to.
//
//   ReplaceFile("out/brush.png", EncodePng(picture));
//
// The bytes go to a new file with a short unique name, created exclusively in the target's
// folder, are flushed to the disk and the file is then renamed over the target:
//   - an existing target keeps its mode (and its owner, where the caller may set it);
//   - a symlink stays a link: the file it points to is replaced, in that file's folder;
//   - a target with other hard links becomes a new file: the other names keep the old content;
//   - an existing target that is not a regular file (a device, a FIFO, a folder) is refused,
//     and so is one that the caller may not write (a read-only file);
//   - the temporary file is removed on failure, and on SIGHUP, SIGINT, SIGQUIT, SIGTERM or
//     SIGPIPE while the program leaves those at their default action; the signal then ends
//     the program as it would have;
//   - just before the rename the name is followed again: when it now leads to another file
//     (a link made or changed meanwhile) the write is refused. checkTarget, when given, is
//     called before anything is made and again just before the rename, for a caller who
//     planned where the write lands; what it throws refuses the write the same way.
//
// Errors (AutomationError), the path shown through Quoted: 76 "Path not found: PATH: why"
// when the folder does not exist, 75 "Path/File access error: PATH: why" for every other
// failure; nothing is left behind and the target is untouched.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bt {

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes,
                 const std::function<void()>& checkTarget = {});

// Tests only: called once the temporary file holds the bytes, before it is flushed and
// renamed, so that a test can stop the program there. nullptr (the default) calls nothing.
void SetReplaceFilePauseForTests(void (*pause)());

}  // namespace bt
