// brush-alpha over every brush that Debian's gimp-data package ships, fetched into the build
// folder on first use: each .gbr and .gih is written in its own kind with only the alpha
// new, and each parametric .vbr is refused as no bitmap brush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "apps/brush_alpha_tool.h"
#include "automation/quoted.h"
#include "formats/brush_file.h"
#include "formats/brush_picture.h"
#include "formats/gimp_brush.h"
#include "platform/posix/picture_files.h"
#include "platform/posix/read_file.h"
#include "platform/posix/safe_file.h"
#include "support/scratch_folder.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

// Alpha (or mask) bytes apart from the rest: a brush's pixels with every alpha byte set to 0.
std::vector<uint8_t> WithoutAlpha(const GimpBrush& brush) {
  // A grey brush holds nothing but mask bytes, which count as its alpha, so there is nothing left
  // to compare and two grey brushes always match here.
  if (brush.bytes == GimpBrush::kGrey) return {};
  std::vector<uint8_t> pixels(brush.pixels.begin(), brush.pixels.end());
  // Alpha is the fourth of each pixel's four bytes, at indices 3, 7, 11 and so on. The colour
  // bytes stay as they are, even where the pixel is fully transparent.
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
  return pixels;
}

std::vector<uint8_t> AlphaOf(const Picture& p) {
  std::vector<uint8_t> alpha;
  // Alpha sits in the top eight bits of a pixel: 0x80FF0000 gives 0x80.
  for (uint32_t px : p.pixels) alpha.push_back(static_cast<uint8_t>(px >> 24));
  return alpha;
}

TEST(AppsGimpData, EveryShippedBrushIsWrittenInItsOwnKind) {
  const std::string fetch =
      "bash '" PROJECT_TESTS_DIR "/apps/fetch_gimp_data.sh' '" GIMP_DATA_DIR "'";
  // Any nonzero status from the script skips the test rather than failing it, so a machine that
  // cannot get the package does not report a broken tool.
  if (std::system(fetch.c_str()) != 0) {
    GTEST_SKIP() << "Debian's gimp-data package cannot be had here (see the line above); "
                    "the shipped brushes are not checked";
  }
  std::vector<fs::path> brushes, vbrs;
  for (const auto& e : fs::recursive_directory_iterator(GIMP_DATA_DIR "/root/usr/share/gimp")) {
    if (!e.is_regular_file()) continue;
    const BrushFileKind type = BrushFileKindOf(e.path().string());
    if (type == BrushFileKind::kGbr || type == BrushFileKind::kGih) brushes.push_back(e.path());
    if (type == BrushFileKind::kVbr) vbrs.push_back(e.path());
  }

  ScratchFolder dir;
  BrushAlphaIo io{PosixBrushFileIo(), ReadPictureFilePart, stdout, stderr, false};
  // The same settings go to the job and to the ApplyBrushAlpha call that works out the expected
  // alpha; the two results are comparable only while they share them.
  const BrushAlphaSettings settings{230, 20, 0.4f, 0.6f, 2};
  size_t gbrs = 0, gihs = 0, pipeCells = 0;
  for (size_t i = 0; i < brushes.size(); ++i) {
    const std::string in = brushes[i].string();
    SCOPED_TRACE(in);
    const BrushFileKind kind =
        BrushFileKindOf(in) == BrushFileKind::kGih ? BrushFileKind::kGih : BrushFileKind::kGbr;
    (kind == BrushFileKind::kGih ? gihs : gbrs) += 1;
    // Numbered: two folders of the package hold brushes of one name.
    const std::string out = dir.File(std::to_string(i) + "_" + brushes[i].filename().string());
    const std::optional<std::string> error = RunBrushAlphaJob({in, out}, settings, io);
    ASSERT_FALSE(error) << *error;

    const BrushFile before = ReadBrushFileAt(in, kind, io.files);
    const BrushFile after = ReadBrushFileAt(out, kind, io.files);
    // Parsing the output and serialising it again must give back the very bytes on disk.
    EXPECT_EQ(after.Bytes(), io.files.readFile(out)) << "written in version 2";
    EXPECT_EQ(after.NameLine(), before.NameLine());
    EXPECT_EQ(after.ParamsLine(), before.ParamsLine());
    EXPECT_TRUE(std::ranges::equal(after.Trailing(), before.Trailing()));
    // Fatal on a mismatch, because the loop below uses one index for both files.
    ASSERT_EQ(after.BrushCount(), before.BrushCount());
    if (kind == BrushFileKind::kGih) pipeCells += before.BrushCount();
    for (size_t b = 0; b < before.BrushCount(); ++b) {
      SCOPED_TRACE("brush " + std::to_string(b));
      const GimpBrush expected = before.Brush(b), got = after.Brush(b);
      EXPECT_EQ(std::tie(got.width, got.height, got.bytes, got.spacing, got.nameField),
                std::tie(expected.width, expected.height, expected.bytes, expected.spacing,
                         expected.nameField));
      // For a grey brush both sides are empty, so the alpha comparison that follows is what checks
      // its pixels.
      EXPECT_EQ(WithoutAlpha(got), WithoutAlpha(expected));
      // The expected alpha is computed in memory from the input brush. This checks that the job's
      // file carries that result, not that the alpha formula itself is right.
      EXPECT_EQ(AlphaOf(BrushPicture(got)),
                AlphaOf(ApplyBrushAlpha(BrushPicture(expected), settings)));
    }
    fs::remove(out);
  }
  for (const fs::path& vbr : vbrs) {
    // The job returns an optional error, so a run that succeeds, and returns none, fails this
    // comparison too.
    EXPECT_EQ(RunBrushAlphaJob({vbr.string(), dir.File("x.vbr")}, settings, io),
              "Invalid picture: " + Quoted(vbr.string()) + ": not a bitmap brush");
  }
  // What the package holds for its GIMP's data folder (Debian 12: 2.0, Debian 13: 3.0);
  // fewer would mean brushes went unseen.
  struct Shipped {
    std::string series;
    size_t gbrs, gihs, pipeCells;
  };
  // For series "3.0" the loop must have counted 21 .gbr files, 26 .gih files and 212 brushes
  // inside those .gih files.
  const Shipped shipped[] = {{"2.0", 34, 31, 356}, {"3.0", 21, 26, 212}};
  std::vector<std::string> series;
  for (const auto& e : fs::directory_iterator(GIMP_DATA_DIR "/root/usr/share/gimp")) {
    series.push_back(e.path().filename().string());
  }
  // Must hold before series[0] is read, and ensures the totals come from a single GIMP series.
  ASSERT_EQ(series.size(), 1u);
  const auto known = std::find_if(std::begin(shipped), std::end(shipped),
                                  [&](const Shipped& s) { return s.series == series[0]; });
  ASSERT_NE(known, std::end(shipped)) << "no brush counts for GIMP data " << series[0];
  EXPECT_EQ(gbrs, known->gbrs);
  EXPECT_EQ(gihs, known->gihs);
  EXPECT_EQ(pipeCells, known->pipeCells);
  // The .vbr files have no expected count; this only makes sure the refusal loop ran at least
  // once.
  EXPECT_FALSE(vbrs.empty());
}

}  // namespace
}  // namespace bt
