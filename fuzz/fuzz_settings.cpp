// Settings file text: parsing either succeeds, and every key then reads back as a theme
// value or a conversion error of one short line, or fails with one AutomationError naming
// the file and line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "automation/automation_error.h"
#include "theme/ini_settings.h"
#include "theme/settings_store.h"
#include "theme/theme_settings.h"

namespace {
class IniStore : public bt::SettingsStore {
 public:
  explicit IniStore(bt::IniSettings ini) : ini_(std::move(ini)) {}
  std::optional<std::string> Find(const std::string& app, const std::string& section,
                                  const std::string& key) override {
    if (app != "pelmora") return std::nullopt;
    return ini_.Find(section, key);
  }

 private:
  bt::IniSettings ini_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    IniStore store(bt::IniSettings::Parse(text, "fuzz.ini"));
    try {
      bt::ReadThemeSettings(store);
    } catch (const bt::AutomationError& e) {
      if (e.Number() != bt::kErrTypeMismatch && e.Number() != bt::kErrOverflow) std::abort();
      // The bad value is shown quoted, escaped and cut at 200 bytes (four characters each
      // at most), whatever it holds.
      const std::string& line = e.Description();
      if (line.size() > 1000 || line.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) {
        std::abort();
      }
    }
  } catch (const bt::AutomationError& e) {
    if (e.Description().find("\"fuzz.ini\", line ") == std::string::npos) std::abort();
  }
  return 0;
}
