#pragma once
// File names, the same on every platform (std::filesystem alone): UTF-8 names as paths and
// back, and the file a name stands for once its links are followed.
//
//   std::filesystem::path p = Utf8Path(name);                    // not the narrow encoding
//   if (ResolvedPath(output) == ResolvedPath(input)) refuse();   // one file, two names

#include <filesystem>
#include <string>

namespace bt {

// A file name, UTF-8 on every platform, as a path, and back. (A path made from a plain
// string takes it in the system's narrow encoding, which on Windows is not UTF-8.)
std::filesystem::path Utf8Path(const std::string& path);
std::string Utf8Text(const std::filesystem::path& path);

// The file a path stands for once every symlink on the way is followed (the folder's and
// the file's own, which a save replaces through): two names of one file give the same result.
// Components of the path that do not exist yet are kept as written.
std::string ResolvedPath(const std::string& path);

}  // namespace bt
