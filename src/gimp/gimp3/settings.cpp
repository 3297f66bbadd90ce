#include "gimp/gimp3/settings.h"

#include "gimp/plugin_texts.h"

namespace bt {

void AddSettingsArguments(GimpProcedure* procedure) {
  const SettingsArgumentTexts texts = SettingsArguments(DialogButtons::kWithSettings);
  const BrushAlphaSettings d;
  const auto level = [&](const ArgumentText& text, int32_t value) {
    gimp_procedure_add_int_argument(procedure, text.name, text.label, text.description.c_str(), 0,
                                    kMaxLevel, value, G_PARAM_READWRITE);
  };
  const auto fraction = [&](const ArgumentText& text, float value) {
    gimp_procedure_add_double_argument(procedure, text.name, text.label, text.description.c_str(),
                                       0.0, 1.0, value, G_PARAM_READWRITE);
  };
  level(texts.edgeLevel, d.edgeLevel);
  level(texts.centerLevel, d.centerLevel);
  fraction(texts.centerX, d.centerX);
  fraction(texts.centerY, d.centerY);
  gimp_procedure_add_int_argument(procedure, texts.softness.name, texts.softness.label,
                                  texts.softness.description.c_str(), 0, kMaxSoftness, d.softness,
                                  G_PARAM_READWRITE);
}

BrushAlphaSettings SettingsOf(GimpProcedureConfig* config) {
  const SettingsArgumentTexts texts = SettingsArguments();
  gint edge = 0, center = 0, softness = 0;
  gdouble x = 0, y = 0;
  g_object_get(config, texts.edgeLevel.name, &edge, texts.centerLevel.name, &center,
               texts.centerX.name, &x, texts.centerY.name, &y, texts.softness.name, &softness,
               nullptr);
  BrushAlphaSettings s;
  s.edgeLevel = edge;
  s.centerLevel = center;
  s.centerX = static_cast<float>(x);
  s.centerY = static_cast<float>(y);
  s.softness = softness;
  return s;
}

}  // namespace bt
