// File names as the file system resolves them.
#include "paths/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

TEST(FileNames, ResolvedPathsFollowLinksOfFoldersAndFiles) {
  ScratchFolder dir;
  fs::create_directories(dir.File("real/sub"));
  std::error_code ec;
  fs::create_directory_symlink("real", dir.File("alias"), ec);
  if (ec) GTEST_SKIP() << "skipping: no symbolic links here (" << ec.message() << ")";
  fs::create_symlink("sub/f.png", dir.File("real/link.png"));
  fs::create_symlink("loop2", dir.File("loop1"));
  fs::create_symlink("loop1", dir.File("loop2"));
  const std::string real = fs::canonical(dir.File("real")).string();
  struct Case {
    std::string path;
    std::string resolved;
  };
  const std::vector<Case> cases = {
      {dir.File("alias/new.png"), real + "/new.png"},     // a file that does not exist yet
      {dir.File("alias/sub/../f.png"), real + "/f.png"},  // dot-dot after the link
      {dir.File("alias/link.png"), real + "/sub/f.png"},  // a dangling link to be written through
      {dir.File("real/./sub"), real + "/sub"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvedPath(c.path), c.resolved) << c.path;
  EXPECT_FALSE(ResolvedPath(dir.File("loop1")).empty());  // a loop of links ends
}

}  // namespace
}  // namespace bt
