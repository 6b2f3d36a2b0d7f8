/*
 * Writes each page as its own one-page PDF file beside the pack, together with a .lid marker file.
 * It also writes a job file whose GBK-converted line names the page. Listrel's PackWriter builds
 * the pack from the job files, and afterwards only the job files are deleted.
 */
#include "reader/spreads/tests/pdf_pack.h"

#include <fstream>

#include "common/codepage.h"
#include "listrel/pack_writer.h"

namespace pagrin::test {
namespace {

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::string WritePdfPack(const std::filesystem::path& pack,
                         const std::vector<pdf2::test::PdfPage>& pages) {
  std::vector<std::string> files;
  for (const pdf2::test::PdfPage& page : pages) files.push_back(pdf2::test::MakePdf({page}));
  return WritePdfFilesPack(pack, files);
}

std::string WritePdfFilesPack(const std::filesystem::path& pack,
                              const std::vector<std::string>& files) {
  listrel::PackWriter writer("PDF", "", "");
  writer.SetOutput(pack.string(), 360);
  std::vector<std::filesystem::path> jobs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Page i's file is "<pack>.p<i>.pdf", so pack /t/a gives /t/a.p0.pdf for the first page.
    const std::string page = pack.string() + ".p" + std::to_string(i) + ".pdf";
    WriteBytes(page, files[i]);
    // The web page download control's marker of a page file downloaded whole.
    WriteBytes(page + ".lid", "down end id file\r\n");
    const std::filesystem::path job = pack.string() + ".job" + std::to_string(i);
    // The whole job line, including the page path inside it, is converted to GBK before it is
    // written.
    WriteBytes(job, kxw::ToGbk("QZRDoSys,0123456789abcdef####" + page + "####qzrsystem\r\n"));
    writer.AddFile(job.string());
    jobs.push_back(job);
  }
  writer.Run();
  // Only the job files are removed; the page files and their markers stay for the reader to open.
  for (const auto& job : jobs) std::filesystem::remove(job);
  return pack.string();
}

}  // namespace pagrin::test
