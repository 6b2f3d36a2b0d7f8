#include "fetchwell/page_pack.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/codepage.h"
#include "fetchwell/page_folder.h"
#include "listrel/listrel_interface.h"

namespace fetchwell {

namespace {

// Any fixed text of this form serves: nothing compares it.
constexpr const char* kJobFileSignature =
    "QZRDoSys,"
    "k7x2m9q4w1e8r5t3y6u0i2o9p4a7s1d8f3g6h0j5k2l9z4x7c1v8b3n6m0q5w2e9r4t7y1u8i3o6p0a5s2d9f4g7"
    "h1j8k3l6z0x5c2v9b4n7m1q8w3e6r0t5y2u9i4o7p1a8s3d6f0g5h2j9k4l7z1x8c3v6b0n5m2r";

}  // namespace

bool WriteOneLine(const std::string& path, const std::string& line) {
  std::error_code ignored;
  const std::string bytes = kxw::ToGbk(line) + "\r\n";
  // Written beside the target and renamed, so that a reader never sees half a marker and a
  // link in the target's place is replaced, not written through.
  const std::string temp = path + ".part";
  std::filesystem::remove(temp, ignored);
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::filesystem::remove(temp, ignored);
    return false;
  }
  return true;
}

bool WritePageMarker(const std::string& pageFile) {
  return WriteOneLine(pageFile + ".lid", "down end id file");
}

bool WriteHostMarker(const std::string& path) { return WriteOneLine(path, "down min id file"); }

std::string JobFileLine(const std::string& pageFile) {
  return std::string(kJobFileSignature) + "####" + pageFile + "####qzrsystem";
}

bool CopyPlaceholder(const std::string& placeholder, const std::string& pageFile) {
  std::error_code error;
  if (placeholder.empty() || !std::filesystem::is_regular_file(placeholder, error)) return false;
  // Copied beside the page file and renamed over it: a download that is still being ended
  // keeps writing into the old file, never into the placeholder.
  const std::string temp = pageFile + ".part";
  std::filesystem::remove(temp, error);
  if (!std::filesystem::copy_file(placeholder, temp, error) ||
      std::rename(temp.c_str(), pageFile.c_str()) != 0) {
    std::filesystem::remove(temp, error);
    return false;
  }
  return true;
}

std::string BuildDocumentPack(_DListrel& writer, const std::string& folder,
                              const std::vector<std::string>& queueFileNames) {
  std::vector<std::string> jobFiles;
  std::error_code ignored;
  for (const std::string& name : queueFileNames) {
    if (name.empty()) continue;
    const std::string jobFile = folder + "/" + name + "tmp";
    std::filesystem::remove(jobFile, ignored);
    WriteOneLine(jobFile, JobFileLine(PagePathInPack(folder, name)));
    writer.AddSingFileName(jobFile, {}, {});
    jobFiles.push_back(jobFile);
  }
  const std::string indexPath = folder + "/" + kIndexFileName;
  std::filesystem::remove(indexPath, ignored);
  writer.SetDoInfo(indexPath, 360.0f, {}, {});
  std::int32_t unused = 0;
  writer.StratDoFile({}, {}, &unused);
  for (const std::string& jobFile : jobFiles) std::filesystem::remove(jobFile, ignored);
  return indexPath;
}

}  // namespace fetchwell
