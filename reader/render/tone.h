// Tone adjustment of rendered pages: brightness, contrast and gamma applied to every colour
// value through one table of 256 entries.
#pragma once

#include <array>
#include <cstdint>

namespace pagrin {

// The tone of a page, as the document pack gives it. A new page holds the neutral values.
struct ToneSettings {
  std::uint8_t enabled = 0;
  double gamma = 1.0;
  std::int32_t brightness = 0;
  std::int32_t contrast = 0;
};

using ToneTable = std::array<std::uint8_t, 256>;

// True when the settings are enabled and at least one of the three values is not neutral
// (gamma 1.0, brightness 0, contrast 0); only then does anything change.
bool ToneChangesSomething(const ToneSettings& tone);

// The table for the settings: the identity, then brightness, contrast and gamma applied in
// this order, each only when it is not neutral. The identity when nothing changes.
ToneTable BuildToneTable(const ToneSettings& tone);

// Each maps every entry of the table in place: the new value v' is limited to 0..255
// and stored as floor(v' + 0.5).
//   brightness b: v' = v * (b + 100) / 100
//   contrast c:   v' = (v - 128) * (c + 100) / 100 + 128
//   gamma g:      v' = pow(v / 255, 1 / g) * 255
void BuildBrightnessTable(std::int32_t brightness, ToneTable& table);
void BuildContrastTable(std::int32_t contrast, ToneTable& table);
void BuildGammaTable(double gamma, ToneTable& table);

}  // namespace pagrin
