/*
 * Writes each DjVu page's bytes to a numbered file beside the pack and has Listrel's PackWriter
 * build the pack from them at the given zoom. It then deletes the page files and returns the
 * pack's path.
 */
#include "reader/spreads/tests/djvu_pack.h"

#include <fstream>

#include "listrel/pack_writer.h"

namespace pagrin::test {

std::string WriteDjVuPack(const std::filesystem::path& pack, const std::vector<std::string>& pages,
                          int zoom) {
  listrel::PackWriter writer("DJVU", "", "");
  writer.SetOutput(pack.string(), zoom);
  std::vector<std::filesystem::path> files;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // For pack /t/a and i = 2, the page file is /t/a.page2.djvu.
    const std::filesystem::path file = pack.string() + ".page" + std::to_string(i) + ".djvu";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(pages[i].data(), static_cast<std::streamsize>(pages[i].size()));
    writer.AddFile(file.string());
    files.push_back(file);
  }
  writer.Run();
  for (const auto& file : files) std::filesystem::remove(file);
  return pack.string();
}

}  // namespace pagrin::test
