/*
 * Builds test packs with the pack writer and replays their arrival on disk. MakeInsidePack and
 * MakePageFilePack write the source packs, and ReadHeader and WriteHeader let a test change header
 * fields in place. SparseDownload and GrowingDownload load a whole source into memory and lay it
 * down in a target file. Each call to Next adds one piece, so a test can poll the document between
 * steps and compare against Covers or Written.
 */
#include "reader/document/tests/pack_maker.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>
#include <stdexcept>

#include "common/codepage.h"
#include "listrel/pack_writer.h"

namespace pagrin::test {
namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Any write failure throws, so a test never goes on with a partly written page.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MakeInsidePack(const std::filesystem::path& pack,
                           const std::vector<std::size_t>& pageSizes, int zoom) {
  listrel::PackWriter writer("DJVU", "", "");
  writer.SetOutput(pack.string(), zoom);
  // The seed depends only on the page count and the first size, so the same sizes give the same
  // bytes on every run. pageSizes must not be empty, because front() is read.
  std::mt19937 random(static_cast<unsigned>(pageSizes.size() * 7919 + pageSizes.front()));
  // Only bytes 1 to 255 are drawn, so no byte is zero and no block can be all zero.
  std::uniform_int_distribution<int> byte(1, 255);
  for (std::size_t i = 0; i < pageSizes.size(); ++i) {
    std::string bytes(pageSizes[i], '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    const std::string page = pack.string() + ".page" + std::to_string(i);
    WriteBytes(page, bytes);
    writer.AddFile(page);
  }
  writer.Run();
  return pack.string();
}

std::string MakePageFilePack(const std::filesystem::path& pack,
                             const std::vector<std::string>& pageFiles,
                             const std::string& jobTail) {
  listrel::PackWriter writer("PDF", "", "");
  writer.SetOutput(pack.string(), 360);
  std::vector<std::string> jobs;
  for (const std::string& file : pageFiles) {
    // Job files are numbered by their place in the list: "<pack>.job0", "<pack>.job1", and so on.
    const std::string job = pack.string() + ".job" + std::to_string(jobs.size());
    WriteBytes(job,
               kxw::ToGbk("QZRDoSys,0123456789abcdef####" + file + "####qzrsystem\r\n") + jobTail);
    writer.AddFile(job);
    jobs.push_back(job);
  }
  writer.Run();
  // The job files are removed once the writer has run; tests open only the pack.
  for (const std::string& job : jobs) std::filesystem::remove(job);
  return pack.string();
}

kxw::PackHeader ReadHeader(const std::string& pack) {
  kxw::PackHeader header{};
  // The header is read as raw bytes into the zeroed struct. A file shorter than the header leaves
  // the remaining fields zero.
  std::ifstream(pack, std::ios::binary).read(reinterpret_cast<char*>(&header), sizeof header);
  return header;
}

void WriteHeader(const std::string& pack, const kxw::PackHeader& header) {
  // Opening with in and out together keeps the existing bytes, so only the header's bytes are
  // overwritten.
  std::fstream file(pack, std::ios::binary | std::ios::in | std::ios::out);
  file.write(reinterpret_cast<const char*>(&header), sizeof header);
}

SparseDownload::SparseDownload(std::string source, std::string target, std::int64_t pieceSize,
                               unsigned seed)
    : bytes_(ReadBytes(source)), target_(std::move(target)), pieceSize_(pieceSize) {
  // This is ceiling division. For example, 70,000 bytes in 16,384-byte pieces gives 5 pieces, the
  // last one 4,464 bytes long.
  const std::int64_t pieces = (Length() + pieceSize_ - 1) / pieceSize_;
  order_.resize(static_cast<std::size_t>(pieces));
  std::iota(order_.begin(), order_.end(), 0);
  std::mt19937 random(seed);
  std::shuffle(order_.begin(), order_.end(), random);
  written_.assign(order_.size(), false);
  // The target is made at full length right away, so unwritten parts read as zeros, as a partly
  // downloaded file would.
  std::ofstream(target_, std::ios::binary | std::ios::trunc);
  std::filesystem::resize_file(target_, bytes_.size());
}

bool SparseDownload::Next() {
  if (next_ == order_.size()) return false;
  const std::int64_t piece = order_[next_++];
  const std::int64_t start = piece * pieceSize_;
  // Only the last piece can be shorter than pieceSize_.
  const std::int64_t length = std::min(pieceSize_, Length() - start);
  std::fstream file(target_, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(start);
  file.write(bytes_.data() + start, length);
  written_[static_cast<std::size_t>(piece)] = true;
  return true;
}

bool SparseDownload::Covers(std::int64_t start, std::int64_t end) const {
  end = std::min(end, Length());
  // Checks every piece that overlaps [start, end), after clamping end to the length. For example,
  // Covers(20000, 40000) with 16,384-byte pieces checks pieces 1 and 2. A range reaching past the
  // file needs only the pieces up to the file's end.
  for (std::int64_t piece = start / pieceSize_; piece * pieceSize_ < end; ++piece) {
    if (!written_[static_cast<std::size_t>(piece)]) return false;
  }
  return true;
}

GrowingDownload::GrowingDownload(std::string source, std::string target, std::int64_t step)
    : bytes_(ReadBytes(source)), target_(std::move(target)), step_(step) {
  // Starts from an empty target, which each Next then extends in order.
  std::ofstream(target_, std::ios::binary | std::ios::trunc);
}

bool GrowingDownload::Next() {
  if (written_ == Length()) return false;
  // The last step may be shorter. For example, 100,000 bytes in 9,000-byte steps end with a step
  // of 1,000 bytes.
  const std::int64_t length = std::min(step_, Length() - written_);
  std::ofstream(target_, std::ios::binary | std::ios::app).write(bytes_.data() + written_, length);
  written_ += length;
  return true;
}

}  // namespace pagrin::test
