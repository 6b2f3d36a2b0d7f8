/*
 * Reads the WorkPar file and builds the texts that document loading writes out. ReadWorkParLines
 * gives the decoded lines. FindReadingState takes the zoom and a tone text for one publication
 * from them. ParseToneText turns that tone text into clamped values, and BuildSettingsText calls
 * it so that the settings panel shows the same clamped numbers. BuildOpeningRecord only joins its
 * arguments with separators.
 */
#include "reader/document/reading_state.h"

#include <fstream>

#include "common/codepage.h"
#include "common/text_ops.h"
#include "reader/document/c_numbers.h"

namespace pagrin {

std::vector<std::string> ReadWorkParLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // The cap is checked before each read, so a long file stops at kMaxWorkParLines lines. A file
  // that cannot be opened fails the first getline, which gives an empty list.
  while (lines.size() < kMaxWorkParLines && std::getline(in, line)) {
    // Only one trailing carriage return is dropped, so CRLF lines compare the same as LF lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(kxw::FromGbk(line));
  }
  return lines;
}

std::optional<ReadingState> FindReadingState(const std::vector<std::string>& lines,
                                             const std::string& publicationName) {
  for (const std::string& line : lines) {
    // This is a plain substring test, so the name may appear anywhere in the line, even inside a
    // longer name. The first line that matches and has enough fields wins.
    if (line.find(publicationName) == std::string::npos) continue;
    const std::vector<std::string> fields = kxw::SplitText(line, ";");
    if (fields.size() < 3) continue;
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    // On disk, fields 2 to 4 hold gamma, contrast and brightness. The tone text lists them the
    // other way round. For example, "NotFind;250;1.5;10;-20" gives zoom 250 and the tone text
    // "1#-20#10#1.5".
    return ReadingState{AtoI(fields[1]), "1#" + field(4) + "#" + field(3) + "#" + field(2)};
  }
  return std::nullopt;
}

ToneSettings ParseToneText(const std::string& toneText) {
  ToneSettings tone;
  const std::vector<std::string> parts = kxw::SplitText(toneText, "#");
  // parts[0] is never read, so any text of four or more parts switches the tone on.
  if (parts.size() < 4) return tone;
  tone.enabled = 1;
  tone.brightness = AtoI(parts[1]);
  tone.contrast = AtoI(parts[2]);
  tone.gamma = AtoF(parts[3]);
  if (tone.brightness < -100 || tone.brightness > 100) tone.brightness = 0;
  if (tone.contrast < -100 || tone.contrast > 100) tone.contrast = 0;
  if (tone.gamma < 0.1 || tone.gamma > 5.0) tone.gamma = 1.0;
  return tone;
}

std::string BuildSettingsText(const std::string& publicationName, int zoom,
                              const std::string& toneText) {
  const ToneSettings tone = ParseToneText(toneText);
  return publicationName + "##" + std::to_string(zoom) + "##" + FormatFixed6(tone.gamma) + "##" +
         std::to_string(tone.contrast) + "##" + std::to_string(tone.brightness);
}

std::string BuildOpeningRecord(const std::string& publicationName, const std::string& issueDate,
                               int pageCount, int viewWidth, int viewHeight,
                               const std::string& today, int zoom) {
  return "PROT#" + publicationName + "#" + issueDate + "#" + std::to_string(pageCount) + "#" +
         std::to_string(viewWidth) + "#" + std::to_string(viewHeight) + "#" + today + "#" +
         std::to_string(zoom) + ";";
}

}  // namespace pagrin
