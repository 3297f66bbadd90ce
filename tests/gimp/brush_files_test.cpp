// Finding the file of the brush GIMP shows, and writing new brush files, on real folders.
#include "gimp/brush_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/brush_fixtures.h"
#include "platform/posix/read_file.h"
#include "platform/posix/safe_file.h"
#include "support/case_names.h"
#include "support/scratch_folder.h"

namespace bt {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

TEST(GimpShownName, ValidUtf8AsItStandsElseThePrefixAndAMark) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Pepper", "Pepper"},
      {"Gr\xc3\xbc\xc3\x9f \xf0\x9f\x96\x8c", "Gr\xc3\xbc\xc3\x9f \xf0\x9f\x96\x8c"},
      {"", ""},
      {std::string("Pad\0\0", 5), "Pad (invalid UTF-8 string)"},
      {"Bad\xffname", "Bad (invalid UTF-8 string)"},
      {"\xff", "(invalid UTF-8 string)"},
      {"over\xc0\x80long", "over (invalid UTF-8 string)"},
      {"sur\xed\xa0\x80rogate", "sur (invalid UTF-8 string)"},
      {"cut\xe2\x82", "cut (invalid UTF-8 string)"},
      {"big\xf4\x90\x80\x80", "big (invalid UTF-8 string)"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(GimpShownName(bytes), shown) << bytes;
}

struct HeadCase {
  std::string name;
  BrushFileKind kind;
  Bytes head;
  std::optional<std::string> shown;
};

void PrintTo(const HeadCase& c, std::ostream* os) {
  *os << c.name;
}

class BrushNameOfHeadTest : public ::testing::TestWithParam<HeadCase> {};

TEST_P(BrushNameOfHeadTest, NamesAsGimpShowsThem) {
  EXPECT_EQ(BrushNameOfHead(GetParam().kind, GetParam().head), GetParam().shown);
}

Bytes Head(Bytes bytes, size_t size) {
  bytes.resize(std::min(bytes.size(), size));
  return bytes;
}

constexpr char kParams[] =
    "1 ncells:1 cellwidth:3 cellheight:2 step:100 dim:1 cols:1 rows:1 placement:constant "
    "rank0:1 sel0:incremental\n";

INSTANTIATE_TEST_SUITE_P(
    Heads, BrushNameOfHeadTest,
    ::testing::Values(
        HeadCase{"gbr", BrushFileKind::kGbr, GreyGbr(), "grey"},
        HeadCase{"gbr_v1", BrushFileKind::kGbr,
                 Gbr1(3, 2, 1, std::string_view("old\0", 4), kGreyMask), "old"},
        HeadCase{"gbr_head_only", BrushFileKind::kGbr, Head(GreyGbr(), 33), "grey"},
        HeadCase{"gbr_last_byte_dropped", BrushFileKind::kGbr,
                 Gbr2(3, 2, 1, 25, "NoNul", kGreyMask), "NoNu"},
        HeadCase{"gbr_empty_field", BrushFileKind::kGbr,
                 Gbr2(3, 2, 1, 25, std::string_view("\0", 1), kGreyMask), ""},
        HeadCase{"gbr_no_field", BrushFileKind::kGbr, Gbr2(3, 2, 1, 25, "", kGreyMask), "Unnamed"},
        HeadCase{"gbr_padding", BrushFileKind::kGbr,
                 Gbr2(3, 2, 1, 25, std::string_view("Pad\0\0", 5), kGreyMask),
                 "Pad (invalid UTF-8 string)"},
        HeadCase{"gbr_field_of_256", BrushFileKind::kGbr,
                 Gbr2(3, 2, 1, 25, std::string(255, 'n') + '\0', kGreyMask), std::string(255, 'n')},
        HeadCase{"gbr_field_of_257", BrushFileKind::kGbr,
                 Gbr2(3, 2, 1, 25, std::string(256, 'n') + '\0', kGreyMask), std::nullopt},
        HeadCase{"gbr_cut_in_the_name", BrushFileKind::kGbr, Head(GreyGbr(), 30), std::nullopt},
        HeadCase{"gbr_version_3", BrushFileKind::kGbr,
                 Gbr(3, 3, 2, 1, 25, std::string_view("v\0", 2), kGreyMask), std::nullopt},
        HeadCase{"gbr_no_magic", BrushFileKind::kGbr,
                 [] {
                   Bytes b = GreyGbr();
                   b[20] = 'g';
                   return b;
                 }(),
                 std::nullopt},
        HeadCase{"gih", BrushFileKind::kGih, ThreeCellGih(), "Pipe"},
        HeadCase{"gih_cr_kept", BrushFileKind::kGih, Gih("Pipe\r\n", kParams, {GreyGbr()}),
                 "Pipe\r"},
        HeadCase{"gih_invalid_utf8", BrushFileKind::kGih, Gih("Pipe\xfe\n", kParams, {GreyGbr()}),
                 "Pipe (invalid UTF-8 string)"},
        HeadCase{"gih_empty_line", BrushFileKind::kGih, Gih("\n", kParams, {GreyGbr()}),
                 std::nullopt},
        HeadCase{"gih_line_of_254", BrushFileKind::kGih,
                 Gih(std::string(254, 'p') + "\n", kParams, {}), std::string(254, 'p')},
        HeadCase{"gih_line_of_255", BrushFileKind::kGih,
                 Gih(std::string(255, 'p') + "\n", kParams, {}), std::nullopt}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return info.param.name; });

void Put(const std::string& path, const Bytes& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  ReplaceFile(path, bytes);
}

Bytes GreyNamed(const std::string& name, const Bytes& mask = kGreyMask) {
  return Gbr2(3, 2, 1, 25, name + '\0', mask);
}

std::vector<std::pair<std::string, std::string>> Listed(const std::vector<BrushOnPath>& found,
                                                        const ScratchFolder& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(found.size());
  for (const BrushOnPath& b : found) {
    out.emplace_back(fs::path(b.path).lexically_relative(dir.File("")).string(), b.name);
  }
  return out;
}

TEST(BrushFilesOnPath, WalksTheFoldersAsGimpsLoaderDoes) {
  ScratchFolder dir;
  Put(dir.File("first/b.gbr"), GreyNamed("B"));
  Put(dir.File("first/A.GBR"), GreyNamed("A"));
  Put(dir.File("first/pipe.gih"), ThreeCellGih());
  Put(dir.File("first/.hidden.gbr"), GreyNamed("Hidden"));
  Put(dir.File("first/.hidden-folder/x.gbr"), GreyNamed("In hidden"));
  Put(dir.File("first/gimp-obsolete-files/old.gbr"), GreyNamed("Obsolete"));
  Put(dir.File("first/notes.txt"), GreyNamed("Text"));
  Put(dir.File("first/sub/c.gbr"), GreyNamed("C"));
  Put(dir.File("elsewhere/linked.gbr"), GreyNamed("Linked"));
  fs::create_directory_symlink(dir.File("elsewhere"), dir.File("first/sub/link"));
  fs::create_directory_symlink(dir.File("first"), dir.File("first/sub/loop"));  // back up
  Put(dir.File("second/b.gbr"), GreyNamed("B"));
  Put(dir.File("second/damaged.gbr"), Bytes{1, 2, 3});

  const std::vector<BrushOnPath> found =
      BrushFilesOnPath({dir.File("second"), dir.File("missing"), dir.File("first")});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"second/b.gbr", "B"},    {"first/A.GBR", "A"},
      {"first/b.gbr", "B"},     {"first/pipe.gih", "Pipe"},
      {"first/sub/c.gbr", "C"}, {"first/sub/link/linked.gbr", "Linked"}};
  EXPECT_EQ(Listed(found, dir), expected);
}

Bytes Pipe(const std::string& name, const Bytes& firstMask, const Bytes& secondMask) {
  return Gih(name + "\n",
             "2 ncells:2 cellwidth:3 cellheight:2 step:100 dim:1 cols:2 rows:1 "
             "placement:constant rank0:2 sel0:incremental\n",
             {GreyNamed("a", firstMask), GreyNamed("b", secondMask)});
}

GimpBrush Shown(const Bytes& mask) {
  GimpBrush b;
  b.width = 3;
  b.height = 2;
  b.bytes = GimpBrush::kGrey;
  b.pixels = mask;
  return b;
}

const Bytes kOtherMask = {9, 9, 9, 9, 9, 9};
const Bytes kThirdMask = {1, 2, 3, 4, 5, 6};

struct FindCase {
  std::string name;
  std::vector<std::pair<std::string, Bytes>> files;  // in path order
  std::string picked;
  Bytes shown;
  std::string expectedFile;  // empty: nothing found
  std::string error;         // a part of the message, when it throws
};

void PrintTo(const FindCase& c, std::ostream* os) {
  *os << c.name;
}

class FindBrushFileTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindBrushFileTest, TakesTheFileWhosePixelsGimpShows) {
  const FindCase& c = GetParam();
  ScratchFolder dir;
  std::vector<BrushOnPath> files;
  for (const auto& [name, bytes] : c.files) {
    Put(dir.File(name), bytes);
    const BrushFileKind kind = name.ends_with(".gih") ? BrushFileKind::kGih : BrushFileKind::kGbr;
    const std::optional<std::string> shown = BrushNameOfHead(kind, bytes);
    if (shown) files.push_back({dir.File(name), *shown});
  }
  if (!c.error.empty()) {
    try {
      FindBrushFile(files, c.picked, Shown(c.shown));
      ADD_FAILURE() << "no error";
    } catch (const BrushFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    return;
  }
  const std::optional<FoundBrush> found = FindBrushFile(files, c.picked, Shown(c.shown));
  if (c.expectedFile.empty()) {
    EXPECT_FALSE(found) << found->path;
    return;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, dir.File(c.expectedFile));
  const std::span<const uint8_t> pixels = found->file.Brush(0).pixels;
  EXPECT_EQ(Bytes(pixels.begin(), pixels.end()), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindBrushFileTest,
    ::testing::Values(
        FindCase{"one_file", {{"a.gbr", GreyNamed("Tip")}}, "Tip", kGreyMask, "a.gbr", ""},
        FindCase{"three_of_one_name_told_by_pixels",
                 {{"a.gbr", GreyNamed("Tip", kOtherMask)},
                  {"b.gbr", GreyNamed("Tip", kGreyMask)},
                  {"c.gbr", GreyNamed("Tip", kThirdMask)}},
                 "Tip",
                 kGreyMask,
                 "b.gbr",
                 ""},
        FindCase{"duplicate_number_means_the_base_name",
                 {{"a.gbr", GreyNamed("Twin", kOtherMask)}, {"b.gbr", GreyNamed("Twin")}},
                 "Twin #1",
                 kGreyMask,
                 "b.gbr",
                 ""},
        FindCase{"damaged_file_first_is_passed_over",
                 {{"a.gih", Gih("Tip\n", kParams, {})}, {"b.gbr", GreyNamed("Tip")}},
                 "Tip",
                 kGreyMask,
                 "b.gbr",
                 ""},
        FindCase{"same_files_twice",
                 {{"a.gbr", GreyNamed("Tip")}, {"b.gbr", GreyNamed("Tip")}},
                 "Tip",
                 kGreyMask,
                 "a.gbr",
                 ""},
        FindCase{"no_file_of_the_name", {{"a.gbr", GreyNamed("Other")}}, "Tip", kGreyMask, "", ""},
        FindCase{"only_damaged_files_of_the_name",
                 {{"a.gih", Gih("Tip\n", kParams, {})}},
                 "Tip",
                 kGreyMask,
                 "",
                 "which cannot be read as a brush now"},
        FindCase{"none_holds_the_pixels",
                 {{"a.gbr", GreyNamed("Tip", kOtherMask)}},
                 "Tip",
                 kGreyMask,
                 "",
                 "is none of the brush files of that name"},
        FindCase{"pipes_differing_after_the_first_brush",
                 {{"a.gih", Pipe("Tip", kGreyMask, kOtherMask)},
                  {"b.gih", Pipe("Tip", kGreyMask, kThirdMask)}},
                 "Tip",
                 kGreyMask,
                 "",
                 "differ in their spacing or their later brushes"}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return info.param.name; });

TEST(BrushFileName, GivesAFileNameGimpLoads) {
  EXPECT_EQ(BrushFileName("/b", "Pepper (transparency)", BrushFileKind::kGbr),
            "/b/Pepper (transparency).gbr");
  EXPECT_EQ(BrushFileName("/b", "a/b", BrushFileKind::kGih), "/b/a-b.gih");
  EXPECT_EQ(BrushFileName("/b", ".5 px soft (transparency)", BrushFileKind::kGbr),
            "/b/_5 px soft (transparency).gbr");
}

int64_t ModifiedSecond(const std::string& path) {
  struct stat s {};
  EXPECT_EQ(::stat(path.c_str(), &s), 0);
  return s.st_mtim.tv_sec;
}

TEST(BrushFileWrite, IsSeenByGimpAndCanBeTakenBack) {
  ScratchFolder dir;
  const std::string fresh = dir.File("fresh.gbr");
  BrushFileWrite made(fresh, GreyGbr());
  EXPECT_EQ(ReadWholeFile(fresh, 1000).bytes, GreyGbr());
  made.Undo();
  EXPECT_FALSE(fs::exists(fresh));

  const std::string old = dir.File("old.gbr");
  ReplaceFile(old, RgbaGbr());
  const int64_t before = ModifiedSecond(old);
  BrushFileWrite replaced(old, GreyGbr());
  EXPECT_EQ(ReadWholeFile(old, 1000).bytes, GreyGbr());
  EXPECT_GT(ModifiedSecond(old), before);  // within the same second too
  replaced.Undo();
  EXPECT_EQ(ReadWholeFile(old, 1000).bytes, RgbaGbr());
  EXPECT_GT(ModifiedSecond(old), before + 1);
}

}  // namespace
}  // namespace bt
