// The texts that document loading derives: the per-publication reading state of the WorkPar
// file, the tone of the pages, the settings panel's text and the usage log's opening record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reader/render/tone.h"

namespace pagrin {

struct ReadingState {
  int zoom = 0;          // percent
  std::string toneText;  // "1#brightness#contrast#gamma"
};

// At most this many lines of the WorkPar file are read.
inline constexpr std::size_t kMaxWorkParLines = 1000;

// The lines of the WorkPar file (GBK on disk; at most kMaxWorkParLines, line ends removed).
// Empty when the file cannot be read.
std::vector<std::string> ReadWorkParLines(const std::string& path);

// The first line that contains the publication name and splits at ";" into at least 3
// fields (name;zoom;gamma;contrast;brightness) gives the zoom and the tone text
// "1#<field 4>#<field 3>#<field 2>" (a missing field is empty). None when no line does.
std::optional<ReadingState> FindReadingState(const std::vector<std::string>& lines,
                                             const std::string& publicationName);

// A tone text "enable#brightness#contrast#gamma" of at least 4 parts switches the tone on;
// brightness and contrast outside -100..100 become 0, gamma outside 0.1..5.0 becomes 1.0.
// Fewer parts give the neutral tone (off, 0, 0, 1.0).
ToneSettings ParseToneText(const std::string& toneText);

// "%s##%d##%f##%d##%d": name, zoom, gamma, contrast, brightness (the tone's values taken as
// ParseToneText clamps them, whether or not it is switched on).
std::string BuildSettingsText(const std::string& publicationName, int zoom,
                              const std::string& toneText);

// "PROT#%s#%s#%d#%d#%d#%s#%d;": name, date, page count, view width, view height, today
// ("%Y-%m-%d") and zoom.
std::string BuildOpeningRecord(const std::string& publicationName, const std::string& issueDate,
                               int pageCount, int viewWidth, int viewHeight,
                               const std::string& today, int zoom);

}  // namespace pagrin
