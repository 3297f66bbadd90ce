// What a run holds at its peak, counted at every allocation as the fuzz budget is: a picture
// within 64 MiB + 10 bytes a pixel, a pipe within 64 MiB + 4 bytes a byte of the file + 10 a
// pixel, a .gbr within 64 MiB + 1.25 bytes a byte (its name and the bytes after its brush are
// held once).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/brush_alpha_tool.h"
#include "formats/brush_fixtures.h"
#include "formats/gimp_brush.h"
#include "formats/picture_codecs.h"
#include "platform/posix/picture_files.h"
#include "platform/posix/read_file.h"
#include "platform/posix/safe_file.h"
#include "support/heap_peak.h"
#include "support/scratch_folder.h"
#include "support/soft_tip.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr double kBytesPerPixel = 10;

// At 4096 and 8192 a side: the picture, the engine's planes, and the encoder at work.
TEST(AppsMemory, APictureRunHoldsThePictureAndThePlanesOnly) {
  ScratchFolder dir;
  BrushAlphaIo io{PosixBrushFileIo(), ReadPictureFilePart, stdout, stderr, false};
  for (const int32_t side : {4096, 8192}) {
    SCOPED_TRACE(side);
    const std::string in = dir.File("tip.png"), out = dir.File("out.png");
    ReplaceFile(in, EncodePng(test::SoftTip(side, 0xC07030u)));
    const auto pixels = static_cast<double>(side) * side;
    const test::HeapPeak peak;
    BrushAlphaSettings soft;
    soft.softness = 4;
    const std::optional<std::string> error = RunBrushAlphaJob({in, out}, soft, io, 0);
    EXPECT_FALSE(error) << *error;
    EXPECT_GE(peak.Bytes(), static_cast<int64_t>(4 * pixels)) << "the picture is decoded whole";
    const auto budget = static_cast<int64_t>(64.0 * kMiB + kBytesPerPixel * pixels);
    EXPECT_LE(peak.Bytes(), budget)
        << static_cast<double>(peak.Bytes()) / pixels << " bytes a pixel";
    EXPECT_EQ(DecodePicture(out, ReadPictureFile(out)).width, side);
    fs::remove(in);
    fs::remove(out);
  }
}

TEST(AppsMemory, ABrushFilesRunHoldsItsBytesOnce) {
  ScratchFolder dir;
  // 32 MiB of brushes of 1 x 1, each 31 bytes: 1.1 million of them.
  const Bytes tiny = fixtures::Gbr2(1, 1, 1, 25, std::string_view("t\0", 2), {200});
  const size_t count = static_cast<size_t>(32 * kMiB) / tiny.size();
  Bytes pipe;
  fixtures::Append(pipe, "Tiny\n" + std::to_string(count) + " ncells:1\n");
  pipe.reserve(pipe.size() + count * tiny.size());
  for (size_t i = 0; i < count; ++i) fixtures::Append(pipe, tiny);
  // One pixel behind a name of 64 MiB, and one behind 64 MiB of bytes after the brush.
  const Bytes named =
      fixtures::Gbr2(1, 1, 1, 25, std::string(static_cast<size_t>(64 * kMiB), 'n') + '\0', {9});
  Bytes tailed = fixtures::GreyGbr();
  tailed.resize(tailed.size() + static_cast<size_t>(64 * kMiB), 't');
  struct Case {
    const char* file;
    const Bytes& bytes;
    std::optional<std::string> name;  // --name
    double bytesPerByte;
    uint64_t pixels;
  };
  const std::vector<Case> cases = {
      {"tiny.gih", pipe, std::nullopt, 4, count},
      {"renamed.gih", pipe, "A longer name than Tiny", 4, count},
      {"named.gbr", named, std::nullopt, 1.25, 1},
      {"renamed.gbr", named, "Short", 1.25, 1},
      {"tailed.gbr", tailed, std::nullopt, 1.25, 6},
  };
  BrushAlphaIo io{PosixBrushFileIo(), ReadPictureFilePart, stdout, stderr, false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string in = dir.File(c.file), out = dir.File(std::string("out-") + c.file);
    ReplaceFile(in, c.bytes);
    const test::HeapPeak peak;
    const std::optional<std::string> error =
        RunBrushAlphaJob({in, out}, BrushAlphaSettings{}, io, 0, c.name);
    EXPECT_FALSE(error) << *error;
    EXPECT_GE(peak.Bytes(), static_cast<int64_t>(c.bytes.size())) << "the file is read whole";
    const auto budget = static_cast<int64_t>(64.0 * kMiB + c.bytesPerByte * double(c.bytes.size()) +
                                             kBytesPerPixel * double(c.pixels));
    EXPECT_LE(peak.Bytes(), budget) << "a budget of " << budget / kMiB << " MiB";
    const BrushFile written = ReadBrushFile(ReadPictureFile(out), BrushFileKindOf(out));
    EXPECT_EQ(written.BrushCount(), c.bytes == pipe ? count : 1u);
    fs::remove(in);
    fs::remove(out);
  }
}

}  // namespace
}  // namespace bt
