/*
 * Reads the text in one pass, cutting off a line at a time and carrying the current section from
 * its header to the pairs below it. Parse and Find lower-case names the same way, which is what
 * makes their map keys meet. The first malformed line throws, so a caller never gets a partial
 * result.
 */
#include "theme/ini_settings.h"

#include "automation/ascii_case.h"
#include "automation/automation_error.h"
#include "automation/quoted.h"

namespace bt {

namespace {

// Counting '\r' as blank lets files with CRLF line ends parse like those with plain '\n'.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

[[noreturn]] void Malformed(const std::string& fileName, int line, const std::string& what) {
  throw AutomationError(kErrInvalidCall, "settings file " + Quoted(fileName) + ", line " +
                                             std::to_string(line) + ": " + what);
}

}  // namespace

IniSettings IniSettings::Parse(std::string_view text, const std::string& fileName) {
  // An editor may have saved the file with a UTF-8 byte order mark.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());

  IniSettings result;
  std::optional<std::string> section;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    // A last line without '\n' gives npos: substr then takes the rest and the text is emptied,
    // which ends the loop.
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 2) {
        Malformed(fileName, lineNumber, "unterminated section header, expected [Section]");
      }
      std::string_view name = Trim(line.substr(1, line.size() - 2));
      if (name.empty()) Malformed(fileName, lineNumber, "empty section name");
      section = AsciiLower(name);
      continue;
    }
    // Only the first '=' splits, so "A=b=c" stores "b=c" under "a".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) Malformed(fileName, lineNumber, "expected Key=Value");
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) Malformed(fileName, lineNumber, "empty key before '='");
    if (!section) Malformed(fileName, lineNumber, "Key=Value before any [Section]");
    // Assignment replaces an earlier value, and a section header met again adds to the same
    // section.
    result.values_[{*section, AsciiLower(key)}] = std::string(Trim(line.substr(eq + 1)));
  }
  return result;
}

std::optional<std::string> IniSettings::Find(std::string_view section, std::string_view key) const {
  auto it = values_.find({AsciiLower(section), AsciiLower(key)});
  // Keeps a missing key apart from one whose value is empty.
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace bt
