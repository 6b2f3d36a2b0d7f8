/*
 * Rewrites the reader's reading-state file so that a publication's settings come first.
 * WorkParPath finds the file through SetRead.ini, ReadLines decodes its lines from GBK, and
 * StoreReadingSettings puts the new line on top and writes everything back as GBK with CRLF
 * endings.
 */
#include "platform/adctl/reading_settings_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/codepage.h"
#include "common/profile.h"

namespace adctl {
namespace {

std::string FormatGamma(double gamma) {
  char text[32];
  // Keeps two decimals in the shortest form: 1.5 is written "1.5", 1.0 "1" and 1.234 "1.23".
  const double rounded = std::round(gamma * 100.0) / 100.0;
  const auto [end, error] = std::to_chars(text, text + sizeof text, rounded);
  return error == std::errc() ? std::string(text, end) : "1";
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // Strips the CR of CRLF endings. A missing file gives no lines, so the new line becomes the
    // file's only one.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(kxw::FromGbk(line));
  }
  return lines;
}

}  // namespace

std::string WorkParPath(const std::string& setReadIni) {
  const std::size_t slash = setReadIni.rfind('/');
  // Without a "/" the folder is the current one. Backslashes in the WorkPar value become slashes,
  // so "state\pubs.dat" becomes "state/pubs.dat".
  const std::string folder = slash == std::string::npos ? "." : setReadIni.substr(0, slash);
  std::string file = kxw::ReadProfileString(setReadIni, "MAIN", "WorkPar", "SetRead.dat");
  std::replace(file.begin(), file.end(), '\\', '/');
  return folder + "/" + file;
}

bool StoreReadingSettings(const std::string& setReadIni, const ReadingSettings& settings) {
  // A ";" or a line break in the name would split the written line.
  if (settings.name.empty() || settings.name.find_first_of(";\r\n") != std::string::npos)
    return false;
  const std::string path = WorkParPath(setReadIni);
  std::vector<std::string> lines = ReadLines(path);
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [&](const std::string& line) {
                               // Only an exact first field matches, so "晨报周刊;…" stays when the
                               // name is "晨报".
                               return line.substr(0, line.find(';')) == settings.name;
                             }),
              lines.end());
  lines.insert(lines.begin(), settings.name + ";" + std::to_string(settings.zoom) + ";" +
                                  FormatGamma(settings.gamma) + ";" +
                                  std::to_string(settings.contrast) + ";" +
                                  std::to_string(settings.brightness));
  std::string bytes;
  for (const std::string& line : lines) bytes += kxw::ToGbk(line) + "\r\n";
  return kxw::ReplaceFileBytes(path, bytes);
}

}  // namespace adctl
