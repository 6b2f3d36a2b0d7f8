// poppler's process-wide parameters, shared by every PDF renderer of the process: the
// encoding data, the Chinese display fonts and the error report. The first user creates
// them, the last one destroys them.
#pragma once

#include <string>

namespace pdf2 {

// One use of the shared parameters, held for the life of a renderer. Constructing the
// first use creates them (loadEncodingDataAndCjkFonts) and routes poppler's errors to
// PdfEngineErrorSink; destroying the last use destroys them. Safe from any thread.
class PopplerGlobalsUse {
 public:
  PopplerGlobalsUse();
  ~PopplerGlobalsUse();
  PopplerGlobalsUse(const PopplerGlobalsUse&) = delete;
  PopplerGlobalsUse& operator=(const PopplerGlobalsUse&) = delete;
};

// The number of live uses, and whether the parameters exist.
int PopplerGlobalsUsers();
bool PopplerGlobalsExist();

// The encoding-data folder: "<programDir>/data" when that folder exists, else the
// system's poppler-data folder "/usr/share/poppler".
std::string EncodingDataFolder(const std::string& programDir);

// Creates poppler's global parameters on the encoding data beside the running program
// (EncodingDataFolder) and registers the Chinese display fonts (cjk_fonts.h). Called by
// the first PopplerGlobalsUse.
void loadEncodingDataAndCjkFonts();

}  // namespace pdf2
