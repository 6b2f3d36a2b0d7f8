// Pagrin's command line: one document path, or the print forms that the file-type table's
// print commands use ("/p FILE", "/pt FILE PRINTER DRIVER PORT"). Only these exact flags
// ("/" or "-", any letter case) are flags; every other argument is a path.
#pragma once

#include <string>
#include <vector>

namespace pagrin {

struct ReaderCommandLine {
  std::string fileName;  // the first path; empty when none
  bool print = false;
  bool printTo = false;
  std::string printer;
  std::string driver;
  std::string port;
};

ReaderCommandLine ParseReaderCommandLine(const std::vector<std::string>& args);

// The path made absolute against the current folder ("exit" stays recognisable by its file
// part). Empty stays empty.
std::string FullPath(const std::string& path);

}  // namespace pagrin
