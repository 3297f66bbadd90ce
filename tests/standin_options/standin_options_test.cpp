#include "apps/standin_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "automation/automation_error.h"

namespace bt {
namespace {

using Args = std::vector<std::string>;
using Variables = std::map<std::string, std::string, std::less<>>;

Environment From(const Variables& variables) {
  return [variables](std::string_view name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

StandinOptions With(void (*change)(StandinOptions&)) {
  StandinOptions o;
  change(o);
  return o;
}

struct Accepted {
  const char* what;
  Args args;
  Variables environment;
  StandinOptions expected;
};

TEST(StandinOptions, AcceptedCommandLines) {
  using Action = StandinOptions::Action;
  const Accepted cases[] = {
      {"nothing: serve with the defaults", {}, {}, StandinOptions{}},
      {"a registration with every kind of option",
       {"/regserver", "/allusers", "/force", "/brush", "C:\\b.png", "/quiet", "/idle", "5",
        "/LoseBrush"},
       {},
       With([](StandinOptions& o) {
         o.action = Action::kRegister;
         o.allUsers = o.force = o.quiet = o.loseBrush = true;
         o.brush = "C:\\b.png";
         o.idleSeconds = 5;
         o.given = {"brush=C:\\b.png", "quiet", "idle=5", "losebrush"};
       })},
      {"names ignore case and may start with '-'",
       {"-UnRegServer", "-ALLUSERS"},
       {},
       With([](StandinOptions& o) {
         o.action = Action::kUnregister;
         o.allUsers = true;
       })},
      {"COM's own argument", {"-Embedding"}, {}, With([](StandinOptions& o) {
         o.startedByCom = true;
       })},
      {"/version", {"/version"}, {}, With([](StandinOptions& o) { o.action = Action::kVersion; })},
      {"--version as in other programs", {"--version"}, {}, With([](StandinOptions& o) {
         o.action = Action::kVersion;
       })},
      {"/?", {"/?"}, {}, With([](StandinOptions& o) { o.action = Action::kHelp; })},
      {"/help, -HELP and --help alike",
       {"/help", "-HELP", "--help"},
       {},
       With([](StandinOptions& o) { o.action = Action::kHelp; })},
      {"a value is the next argument, whatever it starts with",
       {"/log", "/tmp/x.log", "/save", "-"},
       {},
       With([](StandinOptions& o) {
         o.log = "/tmp/x.log";
         o.save = "-";
         o.given = {"log=/tmp/x.log", "save=-"};
       })},
      {"an empty value", {"/wallpaper", ""}, {}, With([](StandinOptions& o) {
         o.given = {"wallpaper="};
       })},
      {"the later of two wins", {"/idle", "5", "/IDLE", "7"}, {}, With([](StandinOptions& o) {
         o.idleSeconds = 7;
         o.given = {"idle=5", "idle=7"};
       })},
      {"the ends of every range",
       {"/idle", "86400", "/ping", "1", "/cell", "2147483647"},
       {},
       With([](StandinOptions& o) {
         o.idleSeconds = 86400;
         o.pingSeconds = 1;
         o.cell = 2147483647;
         o.given = {"idle=86400", "ping=1", "cell=2147483647"};
       })},
      {"leading zeros, lowest values",
       {"/idle", "0001", "/ping", "3600", "/cell", "0"},
       {},
       With([](StandinOptions& o) {
         o.idleSeconds = 1;
         o.pingSeconds = 3600;
         o.given = {"idle=0001", "ping=3600", "cell=0"};
       })},
      {"the environment gives defaults, which are not registered",
       {},
       {{"BT_STANDIN_BRUSH", "a.png"},
        {"BT_STANDIN_SAVE", "s.png"},
        {"BT_STANDIN_WALLPAPER", "w.bmp"},
        {"BT_STANDIN_LOG", "l.txt"},
        {"BT_STANDIN_IDLE", "12"},
        {"BT_STANDIN_PING", "2"}},
       With([](StandinOptions& o) {
         o.brush = "a.png";
         o.save = "s.png";
         o.wallpaper = "w.bmp";
         o.log = "l.txt";
         o.idleSeconds = 12;
         o.pingSeconds = 2;
       })},
      {"the command line wins over the environment",
       {"/brush", "b.png", "/idle", "3"},
       {{"BT_STANDIN_BRUSH", "a.png"}, {"BT_STANDIN_IDLE", "12"}},
       With([](StandinOptions& o) {
         o.brush = "b.png";
         o.idleSeconds = 3;
         o.given = {"brush=b.png", "idle=3"};
       })},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    StandinOptions got;
    ASSERT_NO_THROW(got = ParseStandinOptions(c.args, From(c.environment)));
    EXPECT_EQ(got.action, c.expected.action);
    EXPECT_EQ(got.given, c.expected.given);
    EXPECT_TRUE(got == c.expected);
  }
}

struct Refused {
  Args args;
  Variables environment;
  const char* message;  // after "Invalid procedure call or argument: "
};

TEST(StandinOptions, RefusedCommandLinesGiveOneClearMessage) {
  const Refused cases[] = {
      {{"/nope"}, {}, "unknown option \"/nope\""},
      {{"/brushes", "x"}, {}, "unknown option \"/brushes\""},
      {{"brush.png"}, {}, "unexpected argument \"brush.png\" (options start with /)"},
      {{"/"}, {}, "unexpected argument \"/\" (options start with /)"},
      {{"/quiet", ""}, {}, "unexpected argument \"\" (options start with /)"},
      {{"/brush"}, {}, "\"/brush\" needs a value"},
      {{"/quiet", "/log"}, {}, "\"/log\" needs a value"},
      {{"/idle", "0"}, {}, "/idle needs a whole number from 1 to 86400, not \"0\""},
      {{"/idle", "86401"}, {}, "/idle needs a whole number from 1 to 86400, not \"86401\""},
      {{"/idle", "-5"}, {}, "/idle needs a whole number from 1 to 86400, not \"-5\""},
      {{"/idle", "+5"}, {}, "/idle needs a whole number from 1 to 86400, not \"+5\""},
      {{"/idle", " 5"}, {}, "/idle needs a whole number from 1 to 86400, not \" 5\""},
      {{"/idle", "5s"}, {}, "/idle needs a whole number from 1 to 86400, not \"5s\""},
      {{"/idle", "1e3"}, {}, "/idle needs a whole number from 1 to 86400, not \"1e3\""},
      {{"/idle", "2.5"}, {}, "/idle needs a whole number from 1 to 86400, not \"2.5\""},
      {{"/idle", ""}, {}, "/idle needs a whole number from 1 to 86400, not \"\""},
      {{"/IDLE", "4294967301"},
       {},
       "/IDLE needs a whole number from 1 to 86400, not \"4294967301\""},
      {{"/idle", "99999999999999999999"},
       {},
       "/idle needs a whole number from 1 to 86400, not \"99999999999999999999\""},
      {{"/idle", "1\n2"}, {}, "/idle needs a whole number from 1 to 86400, not \"1\\x0A2\""},
      {{"/ping", "0"}, {}, "/ping needs a whole number from 1 to 3600, not \"0\""},
      {{"/cell", "-1"}, {}, "/cell needs a whole number from 0 to 2147483647, not \"-1\""},
      {{"/cell", "2147483648"},
       {},
       "/cell needs a whole number from 0 to 2147483647, not \"2147483648\""},
      {{},
       {{"BT_STANDIN_IDLE", "abc"}},
       "BT_STANDIN_IDLE needs a whole number from 1 to 86400, not \"abc\""},
      {{},
       {{"BT_STANDIN_PING", ""}},
       "BT_STANDIN_PING needs a whole number from 1 to 3600, not \"\""},
      {{"/regserver", "/unregserver"},
       {},
       "\"/regserver\" and \"/unregserver\" cannot be combined"},
      {{"/version", "/regserver"}, {}, "\"/version\" and \"/regserver\" cannot be combined"},
      {{"/force"}, {}, "/force goes only with /regserver"},
      {{"/unregserver", "/force"}, {}, "/force goes only with /regserver"},
      {{"/allusers"}, {}, "\"/allusers\" goes only with /regserver or /unregserver"},
      {{"/version", "-AllUsers"}, {}, "\"-AllUsers\" goes only with /regserver or /unregserver"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      ParseStandinOptions(c.args, From(c.environment));
      ADD_FAILURE() << "accepted";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidCall);
      EXPECT_EQ(e.Description(), std::string("Invalid procedure call or argument: ") + c.message);
    }
  }
}

TEST(StandinOptions, ALongValueIsCutInTheMessage) {
  const std::string value(5000, '7');
  try {
    ParseStandinOptions(Args{"/idle", value}, nullptr);
    FAIL() << "accepted";
  } catch (const AutomationError& e) {
    EXPECT_LT(e.Description().size(), 300u);
    EXPECT_NE(e.Description().find("...\""), std::string::npos) << e.Description();
  }
}

// What a registration keeps comes back, through the parser, as the same options.
TEST(StandinOptions, StoredOptionsGiveBackTheRegisteredOnes) {
  const Args registration = {"/regserver", "/brush", "C:\\a b\\brush.png",
                             "/wallpaper", "",       "/quiet",
                             "/cell",      "3",      "/log",
                             "x=y.txt",    "/ping",  "9"};
  const StandinOptions registered = ParseStandinOptions(registration, nullptr);
  const Args stored = StoredOptionArguments(registered.given);
  EXPECT_EQ(stored, (Args{"/brush", "C:\\a b\\brush.png", "/wallpaper", "", "/quiet", "/cell", "3",
                          "/log", "x=y.txt", "/ping", "9"}));

  Args started = stored;
  started.push_back("-Embedding");
  StandinOptions served = ParseStandinOptions(started, nullptr);
  EXPECT_TRUE(served.startedByCom);
  served.action = registered.action;
  served.startedByCom = registered.startedByCom;
  EXPECT_TRUE(served == registered);
}

struct Registered {
  const char* what;
  const char* clsid;
  const char* command;
  const char* conflict;  // nullptr: none
};

TEST(StandinOptions, RegistrationConflictsWithAnotherServer) {
  constexpr const char* kOurs = "{4B1E9C3A-7D2F-4E61-9A85-3C0F6B2D1E47}";
  constexpr const char* kProgram = "C:\\apps\\StandinHost.exe";
  const Registered cases[] = {
      {"nothing registered", "", "", nullptr},
      {"ours, quoted, with old options", kOurs, "\"C:\\apps\\StandinHost.exe\" /brush x.png",
       nullptr},
      {"ours, unquoted, other letter case", "{4b1e9c3a-7d2f-4e61-9a85-3c0f6b2d1e47}",
       "c:\\APPS\\standinhost.exe -Embedding", nullptr},
      {"another class", "{00000000-1111-2222-3333-444444444444}", "\"C:\\apps\\StandinHost.exe\"",
       "\"Pelmora.Pelmora_Class\" already points at another server, class "
       "\"{00000000-1111-2222-3333-444444444444}\"; /regserver /force registers over it"},
      {"our class with another program", kOurs, "\"D:\\old build\\StandinHost.exe\"",
       "\"Pelmora.Pelmora_Class\" already points at another program, "
       "\"D:\\\\old build\\\\StandinHost.exe\"; /regserver /force registers over it"},
      {"no identifier, but our class with another program", "", "D:\\StandinHost.exe",
       "\"Pelmora.Pelmora_Class\" already points at another program, "
       "\"D:\\\\StandinHost.exe\"; /regserver /force registers over it"},
  };
  for (const Registered& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> conflict =
        RegistrationConflict("Pelmora.Pelmora_Class", c.clsid, kOurs, c.command, kProgram);
    if (c.conflict) {
      EXPECT_EQ(conflict, std::optional<std::string>(c.conflict));
    } else {
      EXPECT_EQ(conflict, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace bt
