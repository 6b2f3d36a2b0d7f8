// Where the settings panel keeps what the reader chose for a publication: the reader's
// reading-state file (the WorkPar file of SetRead.ini), which the reader reads at every
// document open. Main thread only.
#pragma once

#include <string>

#include "platform/adctl/panel_texts.h"

namespace adctl {

// The reading-state file that SetRead.ini names (key WorkPar of section MAIN, default
// "SetRead.dat"), relative to SetRead.ini's folder.
std::string WorkParPath(const std::string& setReadIni);

// Writes the publication's line "name;zoom;gamma;contrast;brightness" (GBK, C-locale numbers)
// as the file's first line and drops the lines that were the publication's before (first
// field equal to its name), so that the reader, which takes the first line that contains the
// name, finds it. The other lines stay. False for an empty name or when it cannot be written.
bool StoreReadingSettings(const std::string& setReadIni, const ReadingSettings& settings);

}  // namespace adctl
