/*
 * Feeds argument lists to the command-line parser and checks that each gives either a full set of
 * options or one exact error line. Most tests are tables whose rows hold the options alone; the
 * loop adds an input and an output name behind them, so that a row can fail only for the option it
 * is about. A parse that succeeds fills p.options, and one that fails leaves it empty and sets
 * p.error. That is why the loops assert on p.options, showing the error, before they look inside
 * it.
 */
#include "apps/brush_alpha_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bt {
namespace {

using Args = std::vector<std::string>;

// The list holds the arguments alone, without the program's name: its first element may already be
// the input.
BrushAlphaParse Parse(const Args& args) {
  return ParseBrushAlphaOptions(args);
}

TEST(AppsOptions, DefaultsAreTheWindowsStartingValues) {
  const BrushAlphaParse p = Parse({"in.png", "out.png"});
  ASSERT_TRUE(p.options) << p.error;
  EXPECT_EQ(p.options->settings.centerLevel, 255);
  EXPECT_EQ(p.options->settings.edgeLevel, 0);
  // Exact comparison is fine here, because 0.5 has an exact float value.
  EXPECT_EQ(p.options->settings.centerX, 0.5f);
  EXPECT_EQ(p.options->settings.centerY, 0.5f);
  EXPECT_EQ(p.options->settings.softness, 0);
  EXPECT_FALSE(p.options->help);
  EXPECT_EQ(p.options->inputs, Args{"in.png"});
  EXPECT_EQ(p.options->output, "out.png");
  EXPECT_FALSE(p.options->outputIsFolder);
}

// The expected value is the whole settings, so an option that also disturbed another setting would
// fail its row.
struct GoodCase {
  Args options;
  BrushAlphaSettings expected;
};

TEST(AppsOptions, GoodValuesSetTheirSetting) {
  // Starts from the defaults and applies one change, so a row spells out just what its option
  // should alter.
  const auto with = [](auto change) {
    BrushAlphaSettings s;
    change(s);
    return s;
  };
  // Values come either as the next argument or after "=". Leading zeros do not mean octal: "007"
  // is 7. Fractions may lack the leading digit or use an exponent, so "5e-1" is 0.5.
  const std::vector<GoodCase> cases = {
      {{"--center-level", "0"}, with([](auto& s) { s.centerLevel = 0; })},
      {{"--center-level=128"}, with([](auto& s) { s.centerLevel = 128; })},
      {{"--edge-level", "255"}, with([](auto& s) { s.edgeLevel = 255; })},
      {{"--edge-level", "007"}, with([](auto& s) { s.edgeLevel = 7; })},
      {{"--softness", "8"}, with([](auto& s) { s.softness = 8; })},
      {{"--softness=0"}, with([](auto& s) { s.softness = 0; })},
      {{"--center", "0,1"}, with([](auto& s) { s.centerX = 0.0f, s.centerY = 1.0f; })},
      {{"--center", ".25,1.0"}, with([](auto& s) { s.centerX = 0.25f, s.centerY = 1.0f; })},
      {{"--center=5e-1,1E-1"}, with([](auto& s) { s.centerX = 0.5f, s.centerY = 0.1f; })},
      // Rounded once to the nearest float: 0.1 is 0x1.99999ap-4, and 0.3 is 0x1.333334p-2.
      {{"--center", "0.1,0.3"},
       with([](auto& s) { s.centerX = 0x1.99999ap-4f, s.centerY = 0x1.333334p-2f; })},
      // A fraction too small for any float is nearest to 0; one that rounds to 1 is 1.
      {{"--center", "1e-50,1.00000001"}, with([](auto& s) { s.centerX = 0.0f, s.centerY = 1.0f; })},
      // The last of a repeated option counts.
      {{"--softness", "3", "--softness", "5"}, with([](auto& s) { s.softness = 5; })},
      {{"--center-level", "10", "--edge-level", "20", "--center", "0.75,0.25", "--softness", "1"},
       BrushAlphaSettings{10, 20, 0.75f, 0.25f, 1}},
  };
  for (const GoodCase& c : cases) {
    // A copy, because the rows are const and the operands have to go behind the options.
    Args args = c.options;
    args.insert(args.end(), {"in.png", "out.png"});
    SCOPED_TRACE(testing::PrintToString(args));
    const BrushAlphaParse p = Parse(args);
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->settings, c.expected);
    EXPECT_EQ(p.options->inputs, Args{"in.png"});
  }
}

// The error is compared whole, so a change of wording in the parser has to be made here too.
struct BadCase {
  Args args;
  std::string error;
};

TEST(AppsOptions, JobsTakeAWholeNumberFromOneTo256) {
  // Without the option jobs is 0, a value that cannot be asked for, so "not given" stays distinct
  // from each valid count. Of a repeated option the last counts: 2 then 3 gives 3.
  const std::vector<std::pair<Args, int32_t>> good = {{{}, 0},
                                                      {{"-j", "4"}, 4},
                                                      {{"--jobs", "1"}, 1},
                                                      {{"--jobs=256"}, 256},
                                                      {{"-j", "2", "-j", "3"}, 3}};
  for (const auto& [options, jobs] : good) {
    Args args = options;
    args.insert(args.end(), {"in.png", "out.png"});
    const BrushAlphaParse p = Parse(args);
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->jobs, jobs) << testing::PrintToString(args);
    EXPECT_EQ(p.options->inputs, Args{"in.png"});
  }
  const std::string expected = ": expected a whole number from 1 to 256, got ";
  // The message names the option as it was typed, "-j" or "--jobs". The short form takes its value
  // only as the next argument, which makes "-j=2" and "-j2" unknown options and not bad values.
  const std::vector<BadCase> bad = {
      {{"-j", "0"}, "-j" + expected + "\"0\""},
      {{"--jobs", "257"}, "--jobs" + expected + "\"257\""},
      {{"--jobs=-2"}, "--jobs" + expected + "\"-2\""},
      {{"-j", "two"}, "-j" + expected + "\"two\""},
      {{"-j=2"}, "unknown option \"-j=2\" (see --help)"},
      {{"-j2"}, "unknown option \"-j2\" (see --help)"},
  };
  for (const BadCase& c : bad) {
    Args args = c.args;
    args.insert(args.end(), {"in.png", "out.png"});
    const BrushAlphaParse p = Parse(args);
    EXPECT_FALSE(p.options) << testing::PrintToString(args);
    EXPECT_EQ(p.error, c.error);
  }
  // A missing value is reported as the bare word nothing; an empty one would be shown as a pair of
  // quotes.
  EXPECT_EQ(Parse({"in.png", "-j"}).error, "-j" + expected + "nothing");
}

TEST(AppsOptions, NameIsOneLineOfText) {
  // The argument after --name is taken as it stands: a leading dash does not make it an option,
  // and blanks at either end are kept.
  for (const std::string& name :
       {std::string("Pepper (transparency)"), std::string("-x"), std::string(" spaced \t ")}) {
    const BrushAlphaParse p = Parse({"--name", name, "in.gbr", "out.gbr"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->name, name);
  }
  // The argument is split at its first "=" only, so the name may contain more of them.
  EXPECT_EQ(Parse({"--name=a=b", "in.gbr", "out.gbr"}).options->name, "a=b");
  // No --name is an empty optional. An empty name cannot be confused with it, since that is
  // refused below.
  EXPECT_EQ(Parse({"in.gbr", "out.gbr"}).options->name, std::nullopt);
  const std::string error = "--name: expected a brush name on one line, got ";
  // A carriage return counts as a line break as well as a newline, and both are shown escaped.
  const std::vector<BadCase> cases = {
      {{"--name", ""}, error + "\"\""},
      {{"--name", "two\nlines"}, error + "\"two\\x0Alines\""},
      {{"--name", "cr\r"}, error + "\"cr\\x0D\""},
  };
  for (const BadCase& c : cases) {
    Args args = c.args;
    args.insert(args.end(), {"in.gbr", "out.gbr"});
    EXPECT_EQ(Parse(args).error, c.error);
  }
  EXPECT_EQ(Parse({"in.gbr", "out.gbr", "--name"}).error,
            "--name: expected a brush name on one line, got nothing");
}

TEST(AppsOptions, CompressionIsOneOfThreeNames) {
  // The names set a PngCompression, kBalanced when none is given, and a later option replaces an
  // earlier one.
  const std::vector<std::pair<Args, PngCompression>> good = {
      {{}, PngCompression::kBalanced},
      {{"--compression", "fast"}, PngCompression::kFast},
      {{"--compression=balanced"}, PngCompression::kBalanced},
      {{"--compression", "best"}, PngCompression::kBest},
      {{"--compression", "best", "--compression", "fast"}, PngCompression::kFast},
  };
  for (const auto& [options, compression] : good) {
    Args args = options;
    args.insert(args.end(), {"in.png", "out.png"});
    SCOPED_TRACE(testing::PrintToString(args));
    const BrushAlphaParse p = Parse(args);
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->compression, compression);
    EXPECT_EQ(p.options->inputs, Args{"in.png"});
  }
  const std::string error = "--compression: expected fast, balanced or best, got ";
  // The names are matched with their case, so "Best" is refused. "--compression=" has an empty
  // value, which is not the same as no value at all.
  const std::vector<BadCase> bad = {
      {{"--compression", "9"}, error + "\"9\""},
      {{"--compression", "Best"}, error + "\"Best\""},
      {{"--compression="}, error + "\"\""},
  };
  for (const BadCase& c : bad) {
    Args args = c.args;
    args.insert(args.end(), {"in.png", "out.png"});
    EXPECT_EQ(Parse(args).error, c.error);
  }
  EXPECT_EQ(Parse({"in.png", "out.png", "--compression"}).error, error + "nothing");
}

TEST(AppsOptions, BadValuesGiveOneLineNamingTheOption) {
  const std::string level = ": expected a whole number from 0 to 255, got ";
  const std::string soft = "--softness: expected a whole number from 0 to 8, got ";
  // The range is checked after rounding to float. Floats just above 1 lie about 1.19e-7 apart, so
  // 1.0000001 rounds up to the next one and is refused, while 1.00000001 in the good cases rounds
  // to 1 and is accepted.
  const std::string centre = "--center: expected X,Y, two fractions from 0 to 1, got ";
  // Whole numbers are digits and nothing else: a sign, a blank or an exponent is refused even
  // where the value would fit, as in "-0" or "1e0". Twenty nines exceed 64 bits and must not wrap
  // into the range. In --center the comma separates X from Y, so "0,5" means X = 0 and Y = 5,
  // which is above 1.
  const std::vector<BadCase> cases = {
      {{"--softness", "9"}, soft + "\"9\""},
      {{"--softness", "12abc"}, soft + "\"12abc\""},
      {{"--softness", ""}, soft + "\"\""},
      {{"--softness="}, soft + "\"\""},
      {{"--softness", "-1"}, soft + "\"-1\""},
      {{"--softness", "+1"}, soft + "\"+1\""},
      {{"--softness", " 1"}, soft + "\" 1\""},
      {{"--softness", "1 "}, soft + "\"1 \""},
      {{"--softness", "0.5"}, soft + "\"0.5\""},
      {{"--softness", "1e0"}, soft + "\"1e0\""},
      {{"--center-level", "256"}, "--center-level" + level + "\"256\""},
      {{"--center-level", "99999999999999999999"},
       "--center-level" + level + "\"99999999999999999999\""},
      {{"--edge-level", "-0"}, "--edge-level" + level + "\"-0\""},
      {{"--edge-level", "0x10"}, "--edge-level" + level + "\"0x10\""},
      {{"--center", "1.5,0.2"}, centre + "\"1.5,0.2\""},
      {{"--center", "0.5,1.0000001"}, centre + "\"0.5,1.0000001\""},  // float above 1
      {{"--center", "nan,0.5"}, centre + "\"nan,0.5\""},
      {{"--center", "0.5,inf"}, centre + "\"0.5,inf\""},
      {{"--center", "-0,0"}, centre + "\"-0,0\""},
      {{"--center", "0x1p-1,0"}, centre + "\"0x1p-1,0\""},
      {{"--center", "0.5"}, centre + "\"0.5\""},
      {{"--center", "0.5,"}, centre + "\"0.5,\""},
      {{"--center", ",0.5"}, centre + "\",0.5\""},
      {{"--center", "0.5,0.5,0.5"}, centre + "\"0.5,0.5,0.5\""},
      {{"--center", "0,5"}, centre + "\"0,5\""},
      {{"--center", "0.5;0.5"}, centre + "\"0.5;0.5\""},
      {{"--center", "0,5 "}, centre + "\"0,5 \""},
      {{"--center", "1e999,0"}, centre + "\"1e999,0\""},
      // Control bytes are shown escaped so the message stays on one line.
      {{"--softness", "1\n2\""}, soft + "\"1\\x0A2\\\"\""},
      // A NUL is shown, not the end of the message; a long value is cut at 200 bytes.
      {{"--softness", std::string("1\0"
                                  "2",
                                  3)},
       soft + "\"1\\x002\""},
      {{"--center", std::string(100'000, '7')}, centre + "\"" + std::string(200, '7') + "...\""},
  };
  // In the NUL row the literal is split after \0, because "\02" would be read as one octal escape;
  // the length 3 keeps the NUL inside the string.
  for (const BadCase& c : cases) {
    Args args = c.args;
    args.insert(args.end(), {"in.png", "out.png"});
    SCOPED_TRACE(testing::PrintToString(args));
    const BrushAlphaParse p = Parse(args);
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.error, c.error);
  }
}

TEST(AppsOptions, CommandLineShapeErrors) {
  // These rows are whole command lines, with nothing added. Flags such as --help take no value, so
  // "--help=yes" is unknown. In the last row the bad level comes before --help and is reported,
  // because arguments are handled from left to right.
  const std::vector<BadCase> cases = {
      {{}, "expected an input picture and an output (see --help)"},
      {{"in.png"}, "expected an output after \"in.png\" (see --help)"},
      {{"--softness", "2"}, "expected an input picture and an output (see --help)"},
      {{"in.png", "out.png", "--softness"},
       "--softness: expected a whole number from 0 to 8, got nothing"},
      {{"--center"}, "--center: expected X,Y, two fractions from 0 to 1, got nothing"},
      {{"--bogus", "in.png", "out.png"}, "unknown option \"--bogus\" (see --help)"},
      {{"-x", "in.png", "out.png"}, "unknown option \"-x\" (see --help)"},
      {{"--Softness=2", "in.png", "out.png"}, "unknown option \"--Softness=2\" (see --help)"},
      {{"--help=yes", "in.png", "out.png"}, "unknown option \"--help=yes\" (see --help)"},
      {{"--version=1", "in.png", "out.png"}, "unknown option \"--version=1\" (see --help)"},
      {{"--center-level", "300", "--help"},
       "--center-level: expected a whole number from 0 to 255, got \"300\""},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const BrushAlphaParse p = Parse(c.args);
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.error, c.error);
  }
}

// One of the two flags is true in each row, never both.
struct AloneCase {
  Args args;
  bool help;
  bool version;
};

TEST(AppsOptions, HelpAndVersionNeedNothingElse) {
  // Parsing stops at the first of these flags: "--bogus" behind it is not reported, and the flag
  // that comes second stays false.
  const std::vector<AloneCase> cases = {
      {{"-h"}, true, false},
      {{"--help"}, true, false},
      {{"in.png", "--help", "--bogus"}, true, false},
      {{"--version"}, false, true},
      {{"--softness", "2", "--version", "--bogus"}, false, true},
      {{"--version", "--help"}, false, true},  // the first one decides
      {{"--help", "--version"}, true, false},
  };
  for (const AloneCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const BrushAlphaParse p = Parse(c.args);
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->help, c.help);
    EXPECT_EQ(p.options->version, c.version);
    // Operands met before the flag are dropped as well, as "in.png" is in the third row.
    EXPECT_TRUE(p.options->inputs.empty());
  }
  const std::string help = BrushAlphaHelp();
  // Looks for key phrases, not the full text, so the help can be reworded around them.
  for (const char* word :
       {"--center-level N", "--edge-level N", "--center X,Y", "--softness R", "--compression C",
        "-h, --help", "--version", "OUTDIR/", "Exit status"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

// The folder flag tells whether the output has to be a folder, going by the arguments.
struct OperandCase {
  Args args;
  Args inputs;
  std::string output;
  bool folder;
};

TEST(AppsOptions, TheLastOperandIsTheOutputAndSeveralInputsMeanAFolder) {
  // A trailing slash or a second input makes the output a folder. Options may stand between
  // operands, and after "--" even "--softness" is an ordinary name, here the output's.
  const std::vector<OperandCase> cases = {
      {{"a.png", "b.png"}, {"a.png"}, "b.png", false},
      {{"a.png", "out/"}, {"a.png"}, "out/", true},
      {{"a.png", "b.gif", "out"}, {"a.png", "b.gif"}, "out", true},
      {{"a.png", "--softness", "1", "b.gif", "out/"}, {"a.png", "b.gif"}, "out/", true},
      // "--" ends the options; a lone "-" is a name.
      {{"--", "-a.png", "--softness"}, {"-a.png"}, "--softness", false},
      {{"-", "out.png"}, {"-"}, "out.png", false},
  };
  for (const OperandCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const BrushAlphaParse p = Parse(c.args);
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->inputs, c.inputs);
    EXPECT_EQ(p.options->output, c.output);
    EXPECT_EQ(p.options->outputIsFolder, c.folder);
  }
}

}  // namespace
}  // namespace bt
