#include "theme/prefs_callback.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "automation/automation_error.h"
#include "automation/control_kinds.h"
#include "automation/conversions.h"
#include "fake_window.h"
#include "support/case_names.h"

namespace bt {
namespace {

using test::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by argument lookup

EventLog Concat(std::initializer_list<EventLog> parts) {
  EventLog out;
  for (const EventLog& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const EventLog kWindowBack = {"window.BackColor = I4 10392975"};

FakeControlSetup Button(std::string name, std::optional<std::string> tag = "") {
  return {.name = std::move(name), .kinds = {kinds::kKvButton}, .tag = std::move(tag)};
}
FakeControlSetup Of(std::string name, std::vector<Guid> kinds) {
  return {.name = std::move(name), .kinds = std::move(kinds)};
}

// The plain button look and the slider look with an empty store.
EventLog PlainButton(const std::string& n) {
  return {n + ".Highlight = I4 14737632", n + ".Shadow = I4 2105376",
          n + ".BackColor = I4 12632256", n + ".Gradient = R8 1.2",
          n + ".Borderless = BOOL False", n + ".Refresh"};
}
EventLog DefaultSlider(const std::string& n) {
  return {n + ".BackColor = I4 10392975", n + ".ForeColor = I4 16777215",
          n + ".Highlight = I4 14737632", n + ".Shadow = I4 2105376", n + ".Refresh"};
}

class PrefsCallbackTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  MemorySettingsStore store;
  void Store(const std::string& key, const std::string& value) {
    store.Set("pelmora", "Startup", key, value);
  }
  void Run() { PrefsCallback(Variant::Object(window), store); }
};

// A window laid out like the plug-in's own: only the label, the slider and the buttons are
// themed; picture boxes, scroll bars, lines and the image are of no kind the rules know.
TEST_F(PrefsCallbackTest, EmptyStoreGivesThePluginWindowTheDefaultLook) {
  window->Add(Of("Picture1", {}));
  window->Add(Of("VScroll1", {}));
  window->Add(Button("kv_button1"));
  window->Add(Of("Label1", {kinds::kLabel}));
  window->Add({.name = "HProp1", .kinds = {kinds::kHProp}});
  window->Add(Of("Line1", {}));
  window->Add(Button("kv_button2"));
  window->Add(Of("Image1", {}));
  Run();
  EXPECT_EQ(window->Sets(), Concat({kWindowBack,
                                    PlainButton("kv_button1"),
                                    {"Label1.ForeColor = I4 16777215"},
                                    DefaultSlider("HProp1"),
                                    PlainButton("kv_button2")}));
}

// Every test and every property access looks the control up anew, with a 16-bit index; the
// collection and its count are read once.
TEST_F(PrefsCallbackTest, PlainButtonFullTrace) {
  window->Add(Of("x", {}));
  window->Add(Button("b"));
  Run();
  const std::string c = "Controls(I2 1)";
  const EventLog unknownKind = {
      "Controls(I2 0)",    "x is CheckBox?",  "Controls(I2 0)", "x is Frame?",    "Controls(I2 0)",
      "x is TextBox?",     "Controls(I2 0)",  "x is ComboBox?", "Controls(I2 0)", "x is Label?",
      "Controls(I2 0)",    "x is kv_button?", "Controls(I2 0)", "x is HProp?",    "Controls(I2 0)",
      "x is FileListBox?", "Controls(I2 0)",  "x is ListBox?"};
  EXPECT_EQ(
      window->Log(),
      Concat({kWindowBack, {"Controls", "Count"}, unknownKind, {c, "b is CheckBox?",
                                                                c, "b is Frame?",
                                                                c, "b is TextBox?",
                                                                c, "b is ComboBox?",
                                                                c, "b is Label?",
                                                                c, "b is kv_button?",
                                                                c, "b.Tag?",
                                                                c, "b.Highlight = I4 14737632",
                                                                c, "b.Shadow = I4 2105376",
                                                                c, "b.BackColor = I4 12632256",
                                                                c, "b.Gradient = R8 1.2",
                                                                c, "b.Tag?",
                                                                c, "b.Tag?",
                                                                c, "b.Tag?",
                                                                c, "b.Borderless = BOOL False",
                                                                c, "b.Refresh"}}));
  EXPECT_EQ(window->Lookups(1), 16);
}

// The frame test is made even when the check-box test has already passed.
TEST_F(PrefsCallbackTest, CheckBoxMakesBothKindTests) {
  window->Add(Of("check", {kinds::kCheckBox}));
  Run();
  const std::string c = "Controls(I2 0)";
  EXPECT_EQ(window->Log(), Concat({kWindowBack,
                                   {"Controls", "Count", c, "check is CheckBox?", c,
                                    "check is Frame?", c, "check.BackColor = I4 10392975"}}));
}

struct TagCase {
  const char* name;
  std::optional<std::string> tag;
  EventLog sets;
  int tagReads;
};

class ButtonTagTest : public PrefsCallbackTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(ButtonTagTest, TagDecidesTheButtonLook) {
  window->Add(Button("b", GetParam().tag));
  Run();
  EXPECT_EQ(window->Sets(), Concat({kWindowBack, GetParam().sets}));
  EXPECT_EQ(std::count(window->Log().begin(), window->Log().end(), "b.Tag?"), GetParam().tagReads);
}

const EventLog kPlainStart = {"b.Highlight = I4 14737632", "b.Shadow = I4 2105376",
                              "b.BackColor = I4 12632256", "b.Gradient = R8 1.2"};
const EventLog kPlainEnd = {"b.Borderless = BOOL False", "b.Refresh"};

INSTANTIATE_TEST_SUITE_P(
    Tags, ButtonTagTest,
    ::testing::Values(
        TagCase{
            "Setting", "Setting",
            Concat({kPlainStart, {"b.BackColor = I4 12961206", "b.Gradient = R8 1.3"}, kPlainEnd}),
            4},
        TagCase{
            "Action", "Action",
            Concat({kPlainStart, {"b.BackColor = I4 11911101", "b.Gradient = R8 1.3"}, kPlainEnd}),
            4},
        TagCase{
            "Tool", "Tool",
            Concat({kPlainStart, {"b.BackColor = I4 12697289", "b.Gradient = R8 1.3"}, kPlainEnd}),
            4},
        TagCase{"LowerCaseSetting", "setting", PlainButton("b"), 4},
        TagCase{"Empty", "", PlainButton("b"), 4},
        TagCase{"Other", "Settings", PlainButton("b"), 4},
        // Untouched and not refreshed; the Tag is read once.
        TagCase{"Color", "Color", {}, 1},
        // A Tag that cannot be read passes every tag test: all three special looks follow.
        TagCase{"NoTagProperty", std::nullopt,
                Concat({kPlainStart,
                        {"b.BackColor = I4 12961206", "b.Gradient = R8 1.3",
                         "b.BackColor = I4 11911101", "b.Gradient = R8 1.3",
                         "b.BackColor = I4 12697289", "b.Gradient = R8 1.3"},
                        kPlainEnd}),
                0}),
    test::CaseName());

TEST_F(PrefsCallbackTest, ColorTaggedButtonGoesOnThroughTheRemainingTests) {
  window->Add(Button("b", "Color"));
  Run();
  const std::string c = "Controls(I2 0)";
  const EventLog& log = window->Log();
  const EventLog tail(log.end() - 8, log.end());
  EXPECT_EQ(tail,
            (EventLog{c, "b.Tag?", c, "b is HProp?", c, "b is FileListBox?", c, "b is ListBox?"}));
}

struct BorderCase {
  const char* name;
  const char* stored;
  const char* borderless;  // the Describe() text of the value set
};

class BorderlessButtonsTest : public PrefsCallbackTest,
                              public ::testing::WithParamInterface<BorderCase> {};

TEST_P(BorderlessButtonsTest, OnlyExactlyOneIsBorderless) {
  Store("Borderless_Buttons", GetParam().stored);
  window->Add(Button("b"));
  Run();
  EXPECT_EQ(window->Sets(),
            Concat({kWindowBack,
                    kPlainStart,
                    {std::string("b.Borderless = ") + GetParam().borderless, "b.Refresh"}}));
}

INSTANTIATE_TEST_SUITE_P(Values, BorderlessButtonsTest,
                         ::testing::Values(BorderCase{"One", "1", "BOOL True"},
                                           BorderCase{"Zero", "0", "BOOL False"},
                                           BorderCase{"Two", "2", "BOOL False"},
                                           BorderCase{"MinusOne", "-1", "BOOL False"},
                                           BorderCase{"RoundsToOne", "1.4", "BOOL True"}),
                         test::CaseName());

TEST_F(PrefsCallbackTest, FailingToSetBorderlessTrueGoesOnToRefreshNotToFalse) {
  Store("Borderless_Buttons", "1");
  FakeControlSetup b = Button("b");
  b.rejects = [](const std::string& property, const Variant& value) {
    return property == "Borderless" && ToBool(value);
  };
  window->Add(std::move(b));
  Run();
  EXPECT_EQ(window->Sets(),
            Concat({kWindowBack, kPlainStart, {"b.Borderless = BOOL True !", "b.Refresh"}}));
}

struct ScrollerCase {
  const char* name;
  const char* stored;
  bool bevel;  // highlight and shadow from Shine_Color and Shadow_Color
};

class BorderlessScrollersTest : public PrefsCallbackTest,
                                public ::testing::WithParamInterface<ScrollerCase> {};

TEST_P(BorderlessScrollersTest, AnyValueButZeroGivesTheBevelTheFillColour) {
  Store("Shine_Color", "11");
  Store("Shadow_Color", "22");
  Store("Scroll_Fill_Color", "33");
  Store("Scroll_Bar_Color", "44");
  Store("Borderless_Scrollers", GetParam().stored);
  window->Add({.name = "s", .kinds = {kinds::kHProp}});
  Run();
  const EventLog bevel = GetParam().bevel ? EventLog{"s.Highlight = I4 11", "s.Shadow = I4 22"}
                                          : EventLog{"s.Highlight = I4 33", "s.Shadow = I4 33"};
  EXPECT_EQ(
      window->Sets(),
      Concat({kWindowBack, {"s.BackColor = I4 33", "s.ForeColor = I4 44"}, bevel, {"s.Refresh"}}));
}

INSTANTIATE_TEST_SUITE_P(Values, BorderlessScrollersTest,
                         ::testing::Values(ScrollerCase{"Zero", "0", true},
                                           ScrollerCase{"One", "1", false},
                                           ScrollerCase{"Two", "2", false},
                                           ScrollerCase{"MinusOne", "-1", false},
                                           ScrollerCase{"RoundsToZero", "0.4", true}),
                         test::CaseName());

// Every stored colour reaches the kind it belongs to, unmasked; the window, check boxes and
// frames keep the fixed backdrop whatever the store holds.
TEST_F(PrefsCallbackTest, StoredThemeReachesEachKind) {
  const char* stored[][2] = {{"Shine_Color", "101"},
                             {"Shadow_Color", "102"},
                             {"Button_Fill_Color", "103"},
                             {"Scroll_Fill_Color", "104"},
                             {"Scroll_Bar_Color", "-1"},
                             {"Textbox_Fill_Color", "106"},
                             {"Textbox_Text_Color", "2130706432"},
                             {"Special_Tool_Color", "108"},
                             {"Special_Setting_Color", "109"},
                             {"Special_Action_Color", "110"},
                             {"Borderless_Buttons", "1"},
                             {"Borderless_Scrollers", "7"}};
  for (const auto& [key, value] : stored) Store(key, value);
  window->Add(Of("check", {kinds::kCheckBox}));
  window->Add(Of("frame", {kinds::kFrame}));
  window->Add(Of("text", {kinds::kTextBox}));
  window->Add(Of("combo", {kinds::kComboBox}));
  window->Add(Of("label", {kinds::kLabel}));
  window->Add(Of("list", {kinds::kListBox}));
  window->Add(Of("fileList", {kinds::kFileListBox}));
  window->Add(Button("tool", "Tool"));
  window->Add({.name = "s", .kinds = {kinds::kHProp}});
  Run();
  EXPECT_EQ(window->Sets(), Concat({kWindowBack,
                                    {"check.BackColor = I4 10392975",
                                     "frame.BackColor = I4 10392975",
                                     "text.BackColor = I4 106",
                                     "text.ForeColor = I4 2130706432",
                                     "combo.BackColor = I4 106",
                                     "combo.ForeColor = I4 2130706432",
                                     "label.ForeColor = I4 -1",
                                     "list.ForeColor = I4 2130706432",
                                     "list.BackColor = I4 106",
                                     "fileList.ForeColor = I4 2130706432",
                                     "fileList.BackColor = I4 106",
                                     "tool.Highlight = I4 101",
                                     "tool.Shadow = I4 102",
                                     "tool.BackColor = I4 103",
                                     "tool.Gradient = R8 1.2",
                                     "tool.BackColor = I4 108",
                                     "tool.Gradient = R8 1.3",
                                     "tool.Borderless = BOOL True",
                                     "tool.Refresh",
                                     "s.BackColor = I4 104",
                                     "s.ForeColor = I4 -1",
                                     "s.Highlight = I4 104",
                                     "s.Shadow = I4 104",
                                     "s.Refresh"}}));
}

// The first kind that matches wins: a control that is both a check box and a button only
// gets the backdrop, a label that is also a button gets both the label colour and the
// button look.
TEST_F(PrefsCallbackTest, RuleChainOrder) {
  window->Add(Of("checkButton", {kinds::kCheckBox, kinds::kKvButton}));
  window->Add({.name = "labelButton", .kinds = {kinds::kLabel, kinds::kKvButton}, .tag = ""});
  window->Add(Of("labelSlider", {kinds::kLabel, kinds::kHProp}));
  Run();
  EXPECT_EQ(window->Sets(), Concat({kWindowBack,
                                    {"checkButton.BackColor = I4 10392975"},
                                    {"labelButton.ForeColor = I4 16777215"},
                                    PlainButton("labelButton"),
                                    {"labelSlider.ForeColor = I4 16777215"},
                                    DefaultSlider("labelSlider")}));
}

TEST_F(PrefsCallbackTest, WindowWithoutControlsGetsOnlyItsBackColor) {
  Run();
  EXPECT_EQ(window->Log(), Concat({kWindowBack, {"Controls", "Count"}}));
}

TEST_F(PrefsCallbackTest, UnreadableCollectionOrCountAppliesNoControlRule) {
  window->Add(Button("b"));
  window->controlsRaise = true;
  Run();
  EXPECT_EQ(window->Log(), Concat({kWindowBack, {"Controls"}}));

  auto second = std::make_shared<FakeWindow>();
  second->Add(Button("b"));
  second->countRaises = true;
  PrefsCallback(Variant::Object(second), store);
  EXPECT_EQ(second->Log(), Concat({kWindowBack, {"Controls", "Count"}}));
}

struct CountCase {
  const char* name;
  Variant count;
  int walked;  // how many of the window's two buttons are themed
};

class CountTest : public PrefsCallbackTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, LastIndexIsCountLessOneAsA16BitInteger) {
  window->Add(Button("b0"));
  window->Add(Button("b1"));
  window->countValue = GetParam().count;
  Run();
  EXPECT_EQ(window->Lookups(0) > 0, GetParam().walked >= 1);
  EXPECT_EQ(window->Lookups(1) > 0, GetParam().walked >= 2);
  EXPECT_EQ(window->Lookups(2), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountTest,
    ::testing::Values(CountCase{"Zero", Variant::Int32(0), 0},
                      CountCase{"One", Variant::Int16(1), 1},
                      CountCase{"TwoAsText", Variant::Text("2"), 2},
                      // 32769 - 1 does not fit 16 bits: the count is unreadable.
                      CountCase{"Overflow", Variant::Int32(32769), 0},
                      CountCase{"NotANumber", Variant::Text("many"), 0}),
    test::CaseName());

TEST_F(PrefsCallbackTest, ControlThatCannotBeLookedUpIsPassedOver) {
  window->Add(Button("lost"));
  window->Add(Button("b"));
  window->Add(Button("notObject"));
  window->unreachable = {0};
  window->notObjects = {2};
  Run();
  // Test 1 raises and counts as passed; its action raises too; then the next control.
  EXPECT_EQ(window->Lookups(0), 2);
  EXPECT_EQ(window->Lookups(2), 2);
  EXPECT_EQ(window->Sets(), Concat({kWindowBack, PlainButton("b")}));
}

struct MissingCase {
  const char* name;
  FakeControlSetup control;
  EventLog sets;
};

class MissingPropertyTest : public PrefsCallbackTest,
                            public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingPropertyTest, LosesOnlyThatSetting) {
  window->Add(GetParam().control);
  window->Add(Button("next"));
  Run();
  EXPECT_EQ(window->Sets(), Concat({kWindowBack, GetParam().sets, PlainButton("next")}));
}

EventLog Without(EventLog log, const std::string& entry) {
  log.erase(std::find(log.begin(), log.end(), entry));
  return log;
}

INSTANTIATE_TEST_SUITE_P(
    Properties, MissingPropertyTest,
    ::testing::Values(
        MissingCase{"ButtonHighlight",
                    {.name = "b", .kinds = {kinds::kKvButton}, .tag = "", .missing = {"Highlight"}},
                    Without(PlainButton("b"), "b.Highlight = I4 14737632")},
        MissingCase{"ButtonRefresh",
                    {.name = "b", .kinds = {kinds::kKvButton}, .tag = "", .missing = {"Refresh"}},
                    Without(PlainButton("b"), "b.Refresh")},
        MissingCase{
            "ButtonBorderless",
            {.name = "b", .kinds = {kinds::kKvButton}, .tag = "", .missing = {"Borderless"}},
            Without(PlainButton("b"), "b.Borderless = BOOL False")},
        MissingCase{"SliderBackColor",
                    {.name = "s", .kinds = {kinds::kHProp}, .missing = {"BackColor"}},
                    Without(DefaultSlider("s"), "s.BackColor = I4 10392975")},
        MissingCase{"TextBoxBackColor",
                    {.name = "t", .kinds = {kinds::kTextBox}, .missing = {"BackColor"}},
                    {"t.ForeColor = I4 8974079"}},
        // The label's failing action does not stop the tests after it.
        MissingCase{"LabelButtonForeColor",
                    {.name = "l",
                     .kinds = {kinds::kLabel, kinds::kKvButton},
                     .tag = "",
                     .missing = {"ForeColor"}},
                    PlainButton("l")}),
    test::CaseName());

struct RaisingKindCase {
  const char* name;
  FakeControlSetup control;
  EventLog sets;
  const char* neverAsked;  // a kind test that must not be made, if any
};

class RaisingKindTest : public PrefsCallbackTest,
                        public ::testing::WithParamInterface<RaisingKindCase> {};

TEST_P(RaisingKindTest, KindTestThatRaisesCountsAsPassed) {
  window->Add(GetParam().control);
  Run();
  EXPECT_EQ(window->Sets(), Concat({kWindowBack, GetParam().sets}));
  if (const char* skipped = GetParam().neverAsked) {
    const EventLog& log = window->Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(skipped)), 0) << skipped;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RaisingKindTest,
    ::testing::Values(
        // The frame test is skipped when the check-box test raises.
        RaisingKindCase{
            "CheckBoxOnTextBox",
            {.name = "t", .kinds = {kinds::kTextBox}, .raisingKinds = {kinds::kCheckBox}},
            {"t.BackColor = I4 10392975"},
            "t is Frame?"},
        RaisingKindCase{"FrameOnComboBox",
                        {.name = "c", .kinds = {kinds::kComboBox}, .raisingKinds = {kinds::kFrame}},
                        {"c.BackColor = I4 10392975"},
                        "c is ComboBox?"},
        RaisingKindCase{"LabelOnPlain",
                        {.name = "p", .raisingKinds = {kinds::kLabel}},
                        {"p.ForeColor = I4 16777215"},
                        nullptr},
        // Test 5b follows a raising button test; a slider untagged passes it and takes the
        // button rule instead of its own.
        RaisingKindCase{
            "ButtonOnSlider",
            {.name = "b", .kinds = {kinds::kHProp}, .tag = "", .raisingKinds = {kinds::kKvButton}},
            PlainButton("b"),
            "b is HProp?"},
        RaisingKindCase{"ListBoxOnPlain",
                        {.name = "p", .raisingKinds = {kinds::kListBox}},
                        {"p.ForeColor = I4 8974079", "p.BackColor = I4 6706517"},
                        nullptr}),
    test::CaseName());

TEST_F(PrefsCallbackTest, ThemeReadErrorLeavesBeforeAnythingIsApplied) {
  window->Add(Button("b"));
  Store("Special_Action_Color", "abc");
  try {
    Run();
    FAIL() << "expected a type mismatch";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrTypeMismatch);
  }
  EXPECT_TRUE(window->Log().empty());
}

TEST_F(PrefsCallbackTest, WindowBackColorFailureReachesTheCaller) {
  window->Add(Button("b"));
  window->backColorRaises = true;
  EXPECT_THROW(Run(), AutomationError);
  EXPECT_EQ(window->Log(), kWindowBack);
}

TEST_F(PrefsCallbackTest, NonObjectWindowIsAnError) {
  EXPECT_THROW(PrefsCallback(Variant::Int32(5), store), AutomationError);
}

}  // namespace
}  // namespace bt
