// fetchwell_open_recorder PACK: stands in for the reader in the file-type table of the host
// tests. It records, at the moment the shell opens the pack, whether the reader would open
// it now (the reader's own readiness test), its type and pages, and how many page markers
// lie beside it, as one line appended to $FETCHWELL_OPEN_LOG.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/pack_reader.h"
#include "reader/document/readiness.h"

int main(int argc, char** argv) {
  if (argc != 2 || !std::getenv("FETCHWELL_OPEN_LOG")) return 2;
  const std::string pack = argv[1];
  const std::string folder = std::filesystem::path(pack).parent_path().string();
  const pagrin::Readiness readiness = pagrin::CheckPackReadiness(pack, folder);
  const auto reader = kxw::PackReader::Open(pack);
  int markers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    markers += entry.path().extension() == ".lid";
  std::ofstream log(std::getenv("FETCHWELL_OPEN_LOG"), std::ios::app);
  log << "OPEN " << pack << " ready=" << readiness.ready
      << " type=" << (reader ? reader->header().documentType : 0)
      << " pages=" << (reader ? reader->header().pageCount : 0) << " markers=" << markers << "\n";
  return 0;
}
