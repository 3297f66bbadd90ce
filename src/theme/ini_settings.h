#pragma once
// IniSettings: the text of a settings file in the familiar sections-and-keys form, parsed
// once and then looked up by section and key.
//
//   [Startup]
//   ; the host's theme
//   Shine_Color=14737632
//   Borderless_Buttons = 1
//
// Lines are section headers, Key=Value pairs, comments (first non-blank character ';' or
// '#') or blank. Blanks around names and values are dropped; a value is otherwise kept as
// text exactly as written (no quotes are removed, no inline comment is cut off), so an empty
// value stays empty text. Sections and keys are matched without regard to letter case, as
// the Windows registry matches its key and value names. A key given twice in a section keeps
// its last value.
//
// A line that is none of these (no '=', an unterminated or empty section header, an empty
// key, a key before any section) throws AutomationError 5 whose description names the file
// and the line: `settings file /home/u/.config/pelmora/settings.ini, line 3: expected
// Key=Value`.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bt {

class IniSettings {
 public:
  IniSettings() = default;
  // fileName is only used to name the file in error descriptions.
  static IniSettings Parse(std::string_view text, const std::string& fileName);

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

 private:
  // Keyed by lower-cased section and key.
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

}  // namespace bt
