#include "apps/standin_options.h"

#include <limits>

#include "automation/automation_error.h"
#include "automation/dispatch.h"  // SameName
#include "automation/quoted.h"

namespace bt {
namespace {

[[noreturn]] void Refuse(const std::string& detail) {
  throw AutomationError::WithDetail(kErrInvalidCall, detail);
}

// Decimal digits only, no sign or blanks; `what` names the option or variable in the error.
int32_t WholeNumber(std::string_view what, const std::string& text, int32_t min, int32_t max) {
  int64_t value = 0;
  bool ok = !text.empty() && text.size() <= 10;  // ten digits cannot overflow 64 bits
  for (char c : text) {
    if (c < '0' || c > '9') ok = false;
    if (ok) value = value * 10 + (c - '0');
  }
  if (!ok || value < min || value > max) {
    Refuse(std::string(what) + " needs a whole number from " + std::to_string(min) + " to " +
           std::to_string(max) + ", not " + Quoted(text));
  }
  return static_cast<int32_t>(value);
}

// The serving options, by name; the flag among them takes no value.
struct ServingOption {
  const char* name;
  const char* variable;  // its environment variable, or nullptr
  void (*set)(StandinOptions& o, std::string_view what, const std::string& value);
};

constexpr ServingOption kServingOptions[] = {
    {"brush", "BT_STANDIN_BRUSH",
     [](StandinOptions& o, std::string_view, const std::string& v) { o.brush = v; }},
    {"save", "BT_STANDIN_SAVE",
     [](StandinOptions& o, std::string_view, const std::string& v) { o.save = v; }},
    {"wallpaper", "BT_STANDIN_WALLPAPER",
     [](StandinOptions& o, std::string_view, const std::string& v) { o.wallpaper = v; }},
    {"log", "BT_STANDIN_LOG",
     [](StandinOptions& o, std::string_view, const std::string& v) { o.log = v; }},
    {"idle", "BT_STANDIN_IDLE",
     [](StandinOptions& o, std::string_view what, const std::string& v) {
       o.idleSeconds = WholeNumber(what, v, 1, kMaxIdleSeconds);
     }},
    {"ping", "BT_STANDIN_PING",
     [](StandinOptions& o, std::string_view what, const std::string& v) {
       o.pingSeconds = WholeNumber(what, v, 1, kMaxPingSeconds);
     }},
    {"cell", nullptr,
     [](StandinOptions& o, std::string_view what, const std::string& v) {
       o.cell = WholeNumber(what, v, 0, std::numeric_limits<int32_t>::max());
     }},
};

const ServingOption* FindServingOption(std::string_view name) {
  for (const ServingOption& option : kServingOptions) {
    if (SameName(name, option.name)) return &option;
  }
  return nullptr;
}

// An argument's option name, without its leading '/', '-' or '--'; empty for no option.
std::string_view OptionName(const std::string& arg) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return {};
  return std::string_view(arg).substr(arg.starts_with("--") ? 2 : 1);
}

// The program of a command line: the first argument, quoted or not.
std::string ProgramOfCommand(std::string_view command) {
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  if (!command.empty() && command.front() == '"') {
    command.remove_prefix(1);
    return std::string(command.substr(0, command.find('"')));
  }
  return std::string(command.substr(0, command.find(' ')));
}

}  // namespace

StandinOptions ParseStandinOptions(std::span<const std::string> args,
                                   const Environment& environment) {
  StandinOptions o;
  for (const ServingOption& option : kServingOptions) {
    if (!option.variable || !environment) continue;
    if (const std::optional<std::string> value = environment(option.variable)) {
      option.set(o, option.variable, *value);
    }
  }

  std::optional<std::string> action;  // the action option as given, for the error
  const auto setAction = [&](StandinOptions::Action a, const std::string& arg) {
    if (action && o.action != a) Refuse(*action + " and " + Quoted(arg) + " cannot be combined");
    action = Quoted(arg);
    o.action = a;
  };
  std::optional<std::string> registrationOnly;  // /allusers or /force, for the error
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::string_view name = OptionName(arg);
    if (name.empty()) Refuse("unexpected argument " + Quoted(arg) + " (options start with /)");
    const auto is = [&](const char* n) { return SameName(name, n); };
    if (is("regserver")) {
      setAction(StandinOptions::Action::kRegister, arg);
    } else if (is("unregserver")) {
      setAction(StandinOptions::Action::kUnregister, arg);
    } else if (is("version")) {
      setAction(StandinOptions::Action::kVersion, arg);
    } else if (is("?") || is("help")) {
      setAction(StandinOptions::Action::kHelp, arg);
    } else if (is("embedding") || is("automation")) {
      o.startedByCom = true;
    } else if (is("allusers")) {
      o.allUsers = true;
      registrationOnly = Quoted(arg);
    } else if (is("force")) {
      o.force = true;
      if (!registrationOnly) registrationOnly = Quoted(arg);
    } else if (is("quiet")) {
      o.quiet = true;
      o.given.push_back("quiet");
    } else if (is("losebrush")) {
      o.loseBrush = true;
      o.given.push_back("losebrush");
    } else if (const ServingOption* option = FindServingOption(name)) {
      if (i + 1 >= args.size()) Refuse(Quoted(arg) + " needs a value");
      const std::string& value = args[++i];
      option->set(o, arg, value);
      o.given.push_back(std::string(option->name) + "=" + value);
    } else {
      Refuse("unknown option " + Quoted(arg));
    }
  }
  const bool registering = o.action == StandinOptions::Action::kRegister;
  if (o.force && !registering) Refuse("/force goes only with /regserver");
  if (registrationOnly && !registering && o.action != StandinOptions::Action::kUnregister) {
    Refuse(*registrationOnly + " goes only with /regserver or /unregserver");
  }
  return o;
}

bool QuietAsked(std::span<const std::string> args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view name = OptionName(args[i]);
    if (SameName(name, "quiet")) return true;
    if (FindServingOption(name)) ++i;  // its value
  }
  return false;
}

std::vector<std::string> StoredOptionArguments(std::span<const std::string> given) {
  std::vector<std::string> args;
  for (const std::string& entry : given) {
    const size_t eq = entry.find('=');
    args.push_back("/" + entry.substr(0, eq));
    if (eq != std::string::npos) args.push_back(entry.substr(eq + 1));
  }
  return args;
}

std::string StandinHelpText() {
  return "Usage: StandinHost /regserver [/allusers] [/force] [options]\n"
         "       StandinHost /unregserver [/allusers]\n"
         "       StandinHost /version | /? | /help\n"
         "\n"
         "A stand-in for Pelmora: registered under Pelmora's programmatic identifier\n"
         "(Pelmora.Pelmora_Class), it answers the plug-in with a brush from a file.\n"
         "The registration is the user's; /allusers makes it the machine's. /regserver\n"
         "refuses to take the identifier from another program unless /force is given.\n"
         "\n"
         "Options, kept with the registration (defaults in brackets):\n"
         "  /brush FILE      the brush: a picture or a GIMP brush (.gbr, .gih) [none]\n"
         "  /cell N          which brush of a .gih pipe, from 0 [0]\n"
         "  /save FILE       written whenever the plug-in changes the brush\n"
         "  /wallpaper FILE  the wallpaper file the host names\n"
         "  /log FILE        every call, one per line\n"
         "  /idle SECONDS    end after this long without a client, 1 to 86400 [600]\n"
         "  /ping SECONDS    how often the plug-in's window is checked, 1 to 3600 [30]\n"
         "  /quiet           messages go to the log only and errors to standard error\n"
         "                   only, never to a message box (errors do so too whenever\n"
         "                   standard error leads to a file or a pipe)\n"
         "  /losebrush       the brush goes once the window has been handed over, as when\n"
         "                   the user closes it in the host\n"
         "The environment gives the defaults of /brush, /save, /wallpaper, /log, /idle\n"
         "and /ping: BT_STANDIN_BRUSH, BT_STANDIN_SAVE and so on.\n"
         "Options may also start with '-' or '--'; letter case does not matter.\n";
}

std::optional<std::string> RegistrationConflict(std::string_view progId,
                                                std::string_view registeredClsid,
                                                std::string_view ourClsid,
                                                std::string_view registeredCommand,
                                                std::string_view ourProgram) {
  const std::string takeOver = "; /regserver /force registers over it";
  if (!registeredClsid.empty() && !SameName(registeredClsid, ourClsid)) {
    return Quoted(progId) + " already points at another server, class " + Quoted(registeredClsid) +
           takeOver;
  }
  const std::string program = ProgramOfCommand(registeredCommand);
  if (!program.empty() && !SameName(program, ourProgram)) {
    return Quoted(progId) + " already points at another program, " + Quoted(program) + takeOver;
  }
  return std::nullopt;
}

}  // namespace bt
