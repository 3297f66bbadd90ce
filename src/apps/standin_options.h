#pragma once
// StandinHost.exe's command line, parsed without any platform call so that tests reach it.
//
//   StandinOptions o = ParseStandinOptions(args, environment);  // args without the program
//
// Arguments are UTF-8. An option starts with '/', '-' or '--' and its name ignores letter case
// (COM adds "-Embedding"; "--version" and "--help" as in other programs, "/?" is the help); a value
// is always the next argument, whatever it starts with. A later option overrides an earlier one,
// which is how the options stored with the registration are layered under those of the command
// line. Whole numbers are decimal digits only, range-checked. Anything else (an unknown option or
// argument, a missing or bad value, two actions at once) throws AutomationError 5 with one line
// naming the option and the value as bt::Quoted shows it.
//
// Environment variables (BT_STANDIN_BRUSH, _SAVE, _WALLPAPER, _LOG, _IDLE, _PING) give the
// serving options' defaults and are checked the same way.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bt {

struct StandinOptions {
  enum class Action { kServe, kRegister, kUnregister, kVersion, kHelp };
  Action action = Action::kServe;
  bool allUsers = false;      // /allusers: the machine's classes instead of the user's
  bool force = false;         // /force: register over another server's registration
  bool startedByCom = false;  // -Embedding: the registration's stored options apply

  // What the server does while it serves.
  std::string brush, save, wallpaper, log;
  bool quiet = false;
  bool loseBrush = false;     // /losebrush: the brush goes once the window is handed over
  int32_t idleSeconds = 600;  // without an object given out, end after this long
  int32_t pingSeconds = 30;   // how often a window handed over is checked for life
  int32_t cell = 0;           // the cell of a brush file with several

  // The serving options given in the arguments, in order, as "name" or "name=value", for
  // the registration to keep (see StoredOptionArguments).
  std::vector<std::string> given;

  bool operator==(const StandinOptions&) const = default;
};

inline constexpr int32_t kMaxIdleSeconds = 86400;
inline constexpr int32_t kMaxPingSeconds = 3600;

using Environment = std::function<std::optional<std::string>(std::string_view name)>;

StandinOptions ParseStandinOptions(std::span<const std::string> args,
                                   const Environment& environment);

// The arguments that StandinOptions::given stands for ("idle=5" gives "/idle", "5").
std::vector<std::string> StoredOptionArguments(std::span<const std::string> given);

// Whether the arguments ask for /quiet, read as ParseStandinOptions reads them (a serving
// option's value is no option), even when they are refused: a refusal then goes to the log
// and standard error only.
bool QuietAsked(std::span<const std::string> args);

// What /? and /help show: the command line and its options.
std::string StandinHelpText();

// Why registering would take over another server's registration, or nothing when it would
// not: the identifier names another class (otherClsid, as registered, "{...}"), or our class
// is registered with another program. Class identifiers and paths compare without regard to
// ASCII letter case; registeredCommand is LocalServer32 as found (a program, quoted or not,
// perhaps with arguments), empty when absent.
std::optional<std::string> RegistrationConflict(std::string_view progId,
                                                std::string_view registeredClsid,
                                                std::string_view ourClsid,
                                                std::string_view registeredCommand,
                                                std::string_view ourProgram);

}  // namespace bt
