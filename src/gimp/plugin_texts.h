#pragma once
// The plug-in's names and texts as GIMP shows them: the procedures, their menu entries,
// blurbs and help, the arguments, and the messages of a refusal. One copy for every GIMP the
// plug-in is built for.

#include <cstddef>
#include <cstdint>
#include <string>

namespace bt {

inline constexpr char kLayerProcedure[] = "plug-in-brush-transparency";
inline constexpr char kBrushProcedure[] = "plug-in-brush-transparency-brush";
// B is free in both menus (Layer > Transparency has _Threshold Alpha).
inline constexpr char kMenuLabel[] = "_Brush Transparency...";
inline constexpr char kLayerMenu[] = "<Image>/Layer/Transparency";
inline constexpr char kBrushMenu[] = "<Brushes>";
inline constexpr char kAuthor[] = "Brush Transparency developers";
inline constexpr char kDate[] = "2026";
inline constexpr char kTitle[] = "Brush Transparency";
// The plug-in's help pages, registered with GIMP's help system under this domain; each
// procedure's help ID is its name.
inline constexpr char kHelpDomain[] = "brush-transparency";
// The folder of those pages: help/ beside the running program; empty when its path is unknown.
std::string HelpFolder();

struct ProcedureTexts {
  std::string blurb;
  std::string help;
};
ProcedureTexts LayerProcedureTexts();
ProcedureTexts BrushProcedureTexts();

// The settings' arguments, in their order after those that say what to work on: the name
// scripts give, the dialog's label (its mnemonic marked with '_') and the description.
struct ArgumentText {
  const char* name;
  const char* label;
  std::string description;
};
struct SettingsArgumentTexts {
  ArgumentText edgeLevel, centerLevel, centerX, centerY, softness;
};
// The labels' mnemonics leave those of the dialog's own buttons free: GIMP 3's procedure
// dialogs have Load Saved Settings (Alt+L) and Save Settings (Alt+S) as well as Help, Reset,
// Cancel and OK, so there Softness is on Alt+F rather than Alt+S.
enum class DialogButtons : uint8_t { kHelpResetCancelOk, kWithSettings };
SettingsArgumentTexts SettingsArguments(DialogButtons buttons = DialogButtons::kHelpResetCancelOk);

// The dialog's presets for each level.
struct LevelPreset {
  const char* label;
  int32_t level;
};
inline constexpr LevelPreset kLevelPresets[] = {{"Opaque", 255}, {"Half", 127}, {"Clear", 0}};

// A run mode other than GIMP's three.
std::string RunModeMessage(const std::string& procedure, int32_t mode);

// Why a layer cannot be worked on.
std::string OtherImageMessage();
// count: how many drawables a run was given, other than one.
std::string DrawableCountMessage(size_t count);
std::string NotALayerMessage();
std::string IndexedLayerMessage();
// inGroup: the lock is on a layer group that holds the layer.
std::string LockedPixelsMessage(bool inGroup);
std::string LockedAlphaMessage(bool inGroup);
std::string LayerTooLargeMessage(int64_t width, int64_t height);
std::string UnknownFormatMessage(const std::string& format);

}  // namespace bt
