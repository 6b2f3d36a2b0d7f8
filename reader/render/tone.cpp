/*
 * Builds the 256-entry tone table by starting from the identity and remapping every entry in
 * place: first brightness, then contrast, then gamma. Each step rounds and limits its result to a
 * byte before the next step reads it, so the results match chaining the formulas with rounding in
 * between.
 */
#include "reader/render/tone.h"

#include <cmath>

namespace pagrin {
namespace {

// Limits a computed value to a colour value. A value that is not a number (from settings
// such as a gamma of NaN) counts as 0.
std::uint8_t LimitToByte(double value) {
  // Written as a negated comparison so that NaN, for which every comparison is false, falls into
  // the 0 case.
  if (!(value >= 0.0)) return 0;
  if (value >= 255.0) return 255;
  // Adding 0.5 before floor rounds halves up, so 127.5 becomes 128.
  return static_cast<std::uint8_t>(std::floor(value + 0.5));
}

template <class Map>
void MapEntries(ToneTable& table, Map map) {
  for (std::uint8_t& entry : table) entry = LimitToByte(map(static_cast<double>(entry)));
}

}  // namespace

bool ToneChangesSomething(const ToneSettings& tone) {
  return tone.enabled != 0 && (tone.gamma != 1.0 || tone.brightness != 0 || tone.contrast != 0);
}

ToneTable BuildToneTable(const ToneSettings& tone) {
  ToneTable table;
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  if (!ToneChangesSomething(tone)) return table;
  if (tone.brightness != 0) BuildBrightnessTable(tone.brightness, table);
  if (tone.contrast != 0) BuildContrastTable(tone.contrast, table);
  if (tone.gamma != 1.0) BuildGammaTable(tone.gamma, table);
  return table;
}

void BuildBrightnessTable(std::int32_t brightness, ToneTable& table) {
  // The percent is computed in double, so INT_MAX or INT_MIN plus 100 cannot overflow an int.
  const double percent = static_cast<double>(brightness) + 100.0;
  MapEntries(table, [&](double v) { return v * percent * 0.01; });
}

void BuildContrastTable(std::int32_t contrast, ToneTable& table) {
  const double percent = static_cast<double>(contrast) + 100.0;
  MapEntries(table, [&](double v) { return (v - 128.0) * percent * 0.01 + 128.0; });
}

void BuildGammaTable(double gamma, ToneTable& table) {
  const double exponent = 1.0 / gamma;
  const double k = 1.0 / 255.0;
  MapEntries(table, [&](double v) { return std::pow(v * k, exponent) * 255.0; });
}

}  // namespace pagrin
