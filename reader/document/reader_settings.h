// SetRead.ini, the reader's settings file in its own folder (section "MAIN"). It is read
// again at every document open; the reader itself writes only the reading position.
#pragma once

#include <string>

namespace pagrin {

struct ReaderSettings {
  std::string file;  // the settings file's own path

  // Files, made absolute: the reader's folder followed by the value as written.
  std::string TopConfig;    // the top advertising panel's configuration
  std::string CutConfig;    // the clipping panel's configuration
  std::string FirstConfig;  // the wait panel's configuration
  std::string WorkPar;      // per-publication reading state lines
  std::string ClkSendFile;  // the usage log
  std::string SetConfig;    // the settings panel's configuration
  std::string StatuIni;     // the status strip's notice lines

  // Texts, as written ("BInZoon" and "Hieht" are the keys' own spelling).
  std::string BInZoon = "1";
  std::string BReadPos = "0";
  std::string ReadName;
  std::string ReadPagePos = "0";
  std::string WaitTime = "0";
  std::string Width = "600";
  std::string Hieht = "300";
};

// The settings file of the reader whose folder is `readerFolder` (no trailing "/" needed).
std::string SettingsFilePath(const std::string& readerFolder);

// Reads all fourteen keys with their defaults. A missing file or key gives the default; a
// value is cut to 259 bytes (in GBK, on a character boundary); "\" in a file value is "/".
ReaderSettings LoadReaderSettings(const std::string& readerFolder);

// Writes ReadName = the issue id and then ReadPagePos = the spread index ("%d") into section
// "MAIN", creating the file when it is missing. False when it cannot be written.
bool StoreReadingPosition(const std::string& settingsFile, const std::string& issueId,
                          int spreadIndex);
// Writes only ReadPagePos (the issue's ReadName is there already).
bool StoreReadingPagePos(const std::string& settingsFile, int spreadIndex);

}  // namespace pagrin
