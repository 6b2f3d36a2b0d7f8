// The files of the reader's four advertising panels in a new install tree: the ini files
// that SetRead.ini names by default (FirstConfig.ini, TopConfig.ini, CutConfig.ini,
// SetConfig.ini) and the pages they name, under Reader/Panels. Pages may hold %BN%, %BD%
// and %BI%, which the panel fills in with the open issue's names.
#pragma once

#include <string>
#include <vector>

namespace install {

struct PanelFile {
  const char* path;  // relative to the reader's folder
  const char* text;  // UTF-8; written as GBK
  // A page of the install's own, brought up to date by every install; the ini files are
  // settings (the client rewrites their server host, the user may change them) and stay.
  bool installerOwned;
};

// Every file, in the order they are written.
const std::vector<PanelFile>& ReaderPanelFiles();

// Writes each file into `readerFolder`: an ini file only when it is missing, a page of the
// install's own whenever it differs (a page that is a symbolic link stays). Answers an
// error text, empty on success.
std::string WriteReaderPanelFiles(const std::string& readerFolder);

}  // namespace install
