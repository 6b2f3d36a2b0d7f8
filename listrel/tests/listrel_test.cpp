/*
 * Checks the Listrel control end to end: each test registers the library, creates the control by
 * class id, writes input files into a temporary folder, runs a pack through the four calls in
 * order and opens the result with PackReader. The checks cover the header, directory head and
 * entries, the page bytes read back, the log's lines and their order, and that no pack or
 * temporary ".part" file is left after a failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include "common/codepage.h"
#include "common/pack_reader.h"
#include "listrel/listrel_interface.h"
#include "platform/com/com.h"
#include "tests/support/test_folder.h"

namespace {

using kxw::PackReader;
using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;

// Creates the control the way a host does: registered from its library, created by class id.
class ListrelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(com::RegisterLibrary(LISTREL_LIBRARY), com::S_OK);
    std::string error;
    object_ = com::CreateInstance(listrel::kControlClsid, &error);
    ASSERT_TRUE(object_) << error;
    control_ = com::As<_DListrel>(object_.get());
    ASSERT_NE(control_, nullptr);
  }

  // Always runs the full calling order; the zoom default of 360 is what the tests expect back in
  // the header.
  std::string Pack(const std::string& typeWord, const std::vector<std::string>& files,
                   const std::string& output, float zoom = 360.0f) {
    control_->InitOCX("", typeWord, "", "");
    control_->SetDoInfo(output, zoom, "", "");
    for (const auto& f : files) control_->AddSingFileName(f, "", "");
    return control_->StratDoFile("", "", nullptr);
  }

  // Bytes follow (i * 131 + seed) mod 256, so each file's content is known and differs by seed.
  std::string MakeFile(const std::string& name, std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) & 0xFF);
    WriteFile(folder_ / name, bytes);
    return (folder_ / name).string();
  }

  TempFolder folder_;
  com::Object object_;
  _DListrel* control_ = nullptr;
};

// Also checks upper-casing ("pdf") and the DjVu fallback for unknown words ("JPEG", "").
TEST_F(ListrelTest, EveryTypeWordReadsBackByteForByte) {
  struct Case {
    const char* word;
    int type;
    int code;
  } cases[] = {{"PDF", 221, 608}, {"JPG", 321, 508},  {"MUPDF", 421, 408},
               {"GIF", 521, 308}, {"BMP", 621, 208},  {"DJVU", 121, 908},
               {"pdf", 221, 608}, {"JPEG", 121, 908}, {"", 121, 908}};
  // File b is exactly the prefix length, so its page has no data bytes; file c is larger than the
  // 65536-byte growth step.
  const std::vector<std::string> files = {MakeFile("a", 1000, 1), MakeFile("b", 30, 2),
                                          MakeFile("c", 70000, 3)};
  for (const auto& c : cases) {
    const std::string out = (folder_ / "out.KXW").string();
    Pack(c.word, files, out);
    auto reader = PackReader::Open(out);
    ASSERT_TRUE(reader) << c.word;
    EXPECT_EQ(reader->header().documentType, c.type) << c.word;
    EXPECT_EQ(reader->directoryHead().documentType, c.type) << c.word;
    ASSERT_EQ(reader->entries().size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(reader->entries()[i].entryCode, c.code) << c.word;
      auto page = reader->ReadPage(i);
      ASSERT_TRUE(page) << c.word << " page " << i;
      EXPECT_EQ(std::string(page->begin(), page->end()), ReadFile(files[i])) << c.word << i;
    }
  }
}

TEST_F(ListrelTest, LengthsAndOffsetsFollowThePageCount) {
  const std::vector<std::string> all = {MakeFile("a", 100, 1), MakeFile("b", 230, 2),
                                        MakeFile("c", 330, 3)};
  for (std::size_t n = 1; n <= 3; ++n) {
    const std::string out = (folder_ / ("n" + std::to_string(n) + ".KXW")).string();
    Pack("", std::vector<std::string>(all.begin(), all.begin() + n), out);
    auto reader = PackReader::Open(out);
    ASSERT_TRUE(reader);
    const auto& h = reader->header();
    const auto& e = reader->entries();
    const std::int64_t size = std::filesystem::file_size(out);
    EXPECT_EQ(h.totalLength, size);
    EXPECT_EQ(reader->directoryHead().totalLength, size);
    // The first page's offset grows by one 52-byte entry per file.
    EXPECT_EQ(e[0].dataOffset, 668 + 52 * static_cast<int>(n));
    for (std::size_t i = 1; i < n; ++i) {
      EXPECT_EQ(e[i].dataOffset, e[i - 1].dataOffset + e[i - 1].dataLength);
    }
    // With fewer than three pages the leading length reaches the end of the last page, which is
    // the file's size.
    if (n == 3) {
      EXPECT_EQ(h.leadingLength, e[2].dataOffset);
    } else {
      EXPECT_EQ(h.leadingLength, size);
    }
    EXPECT_EQ(h.pageCount, static_cast<int>(n));
    EXPECT_EQ(h.zoom, 360);
    EXPECT_EQ(h.flag, 1);
    EXPECT_STREQ(h.signature, "AboutKXWSoft");
    EXPECT_STREQ(h.version, "VER 2.0");
    EXPECT_STREQ(h.name, "NotFind");
    EXPECT_STREQ(h.idText, "NotFind");
    EXPECT_STREQ(reader->directoryHead().documentId, h.documentId);
    EXPECT_TRUE(std::regex_match(h.date, std::regex(R"(\d{4}-\d{2}-\d{2})"))) << h.date;
    // The id is 14 digits of time then the random number of one to five digits.
    EXPECT_TRUE(std::regex_match(h.documentId, std::regex(R"(\d{14}\d{1,5})"))) << h.documentId;
  }
}

TEST_F(ListrelTest, MissingOrShortFilesAreLoggedAndTakeNoRoom) {
  const std::string out = (folder_ / "out.KXW").string();
  // Page 2 is 20 bytes, shorter than the prefix, and page 3 does not exist: both are logged and
  // take no room.
  std::string log = Pack("",
                         {MakeFile("a", 500, 1), MakeFile("short", 20, 2),
                          (folder_ / "missing").string(), MakeFile("d", 600, 4)},
                         out);
  EXPECT_NE(log.find("  提取第2页失败!"), std::string::npos) << log;
  EXPECT_NE(log.find("  提取第3页失败!"), std::string::npos) << log;
  EXPECT_LT(log.find("正在开始提取所有页面内容"), log.find("提取第2页失败!"));
  auto reader = PackReader::Open(out);
  ASSERT_TRUE(reader);
  const auto& e = reader->entries();
  // The two failed pages have zero length, so page 4 starts where page 1 ends.
  EXPECT_EQ(e[3].dataOffset, e[0].dataOffset + e[0].dataLength);
  EXPECT_EQ(reader->header().totalLength, e[3].dataOffset + e[3].dataLength);
  auto last = reader->ReadPage(3);
  ASSERT_TRUE(last);
  EXPECT_EQ(std::string(last->begin(), last->end()), ReadFile(folder_ / "d"));
}

TEST_F(ListrelTest, LogLinesComeInOrder) {
  std::string log = Pack("", {MakeFile("a", 100, 1)}, (folder_ / "o.KXW").string());
  // The first line has no blank line before it, only "\r\n", then the time stamp and two blanks.
  EXPECT_TRUE(
      std::regex_search(log, std::regex("^\r\n\\d{2}:\\d{2}:\\d{2}  正在开始提取所有页面内容")))
      << log;
  const char* order[] = {"正在开始提取所有页面内容......", "\r\n\r\n", "提取所有页面内容完成.....",
                         "正在写入文件.....", "写入文件完成,制作成功完成."};
  std::size_t at = 0;
  // Each search starts where the previous match was found, so the lines must appear in this order.
  for (const char* line : order) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line;
  }
}

TEST_F(ListrelTest, JobFilesNameTheFirstTwoPageFiles) {
  auto job = [&](const std::string& name, const std::string& text) {
    WriteFile(folder_ / name, kxw::ToGbk(text));
    return (folder_ / name).string();
  };
  const std::string out = (folder_ / "Index.KXW").string();
  // The type word is lower case on purpose; j2's text is 18 bytes, shorter than the prefix, so its
  // page is empty, yet its path still goes into the directory head.
  std::string log = Pack("mupdf",
                         {job("j1", "down####/dl/第1页.pdf####1####x"),
                          job("j2", "down####/dl/p2.pdf"), job("j3", "down####/dl/p3.pdf####3")},
                         out);
  auto reader = PackReader::Open(out);
  ASSERT_TRUE(reader) << log;
  EXPECT_EQ(reader->header().documentType, 421);
  EXPECT_EQ(kxw::LoadTextField(reader->header().pageText, 200), "/dl/第1页.pdf");
  EXPECT_EQ(kxw::LoadTextField(reader->directoryHead().secondPageText, 200), "/dl/p2.pdf");
  // Three pages: the leading length is the third page's offset.
  EXPECT_EQ(reader->header().leadingLength, reader->entries()[2].dataOffset);

  // A job text without a field 1 leaves the field empty; type 121 never fills it.
  Pack("PDF",
       {job("k1", "nothing here but a long enough text to be a page"),
        job("k2", "no separator in this job text at all")},
       out);
  reader = PackReader::Open(out);
  ASSERT_TRUE(reader);
  EXPECT_STREQ(reader->header().pageText, "");
  EXPECT_STREQ(reader->directoryHead().secondPageText, "");
  // The empty type word means DjVu, whose header never gets a page path, even with a valid job
  // file.
  Pack("", {job("j1b", "down####/dl/p1.pdf####1####xxxxxxxxxxxx")}, out);
  reader = PackReader::Open(out);
  ASSERT_TRUE(reader);
  EXPECT_STREQ(reader->header().pageText, "");
}

// The reader tests the first two page files by the paths in the header's fields: a path that
// does not fit whole is refused with the pack, never cut into a path that names no file.
TEST_F(ListrelTest, APagePathThatDoesNotFitItsFieldRefusesThePack) {
  auto pathOf = [](int characters) {
    // pathOf(n) is 8 + 2n bytes: 95 gives 198, which fits the 200-byte field, and 96 gives 200,
    // which leaves no room for the terminating zero and is refused.
    std::string path = "/dl/";  // 4 bytes, then 2 GBK bytes a character
    for (int i = 0; i < characters; ++i) path += "页";
    return path + ".pdf";
  };
  struct Case {
    const char* what;
    std::string first, second;
    int refusedPage;  // 0: the pack is written
  };
  const Case cases[] = {
      {"both fit, the longest whole", pathOf(95), pathOf(95), 0},  // 199 bytes
      {"the first is one byte too long", pathOf(96), "/dl/p2.pdf", 1},
      {"the second is one byte too long", "/dl/p1.pdf", pathOf(96), 2},
      {"the second is far too long", "/dl/p1.pdf", pathOf(120), 2},
  };
  const std::string failure = "创建文件失败,制作失败,请检查要保存的文件名是否正确!.";
  for (const Case& c : cases) {
    WriteFile(folder_ / "j1", kxw::ToGbk("d####" + c.first + "####1"));
    WriteFile(folder_ / "j2", kxw::ToGbk("d####" + c.second + "####2"));
    const std::string out = (folder_ / "o.KXW").string();
    // The old pack is removed first, so the check that no pack exists tests this run only.
    std::filesystem::remove(out);
    const std::string log =
        Pack("PDF", {(folder_ / "j1").string(), (folder_ / "j2").string()}, out);
    if (c.refusedPage == 0) {
      auto reader = PackReader::Open(out);
      ASSERT_TRUE(reader) << c.what << log;
      EXPECT_EQ(kxw::LoadTextField(reader->header().pageText, 200), c.first) << c.what;
      EXPECT_EQ(kxw::LoadTextField(reader->directoryHead().secondPageText, 200), c.second)
          << c.what;
      EXPECT_EQ(log.find("失败"), std::string::npos) << c.what << log;
      continue;
    }
    EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    const std::string pageFailure = "提取第" + std::to_string(c.refusedPage) + "页失败!";
    EXPECT_NE(log.find(pageFailure), std::string::npos) << c.what << log;
    ASSERT_GE(log.size(), failure.size()) << c.what;
    // The creation failure must be the log's last line.
    EXPECT_EQ(log.substr(log.size() - failure.size()), failure) << c.what;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
  }
}

TEST_F(ListrelTest, UnwritableOutputLeavesNothingBehind) {
  // The missing folder makes the temporary file fail with an error other than a name clash, so
  // creation gives up at once.
  const std::string out = (folder_ / "no-such-folder" / "o.KXW").string();
  std::string log = Pack("", {MakeFile("a", 100, 1)}, out);
  const std::string failure = "创建文件失败,制作失败,请检查要保存的文件名是否正确!.";
  ASSERT_GE(log.size(), failure.size());
  EXPECT_EQ(log.substr(log.size() - failure.size()), failure);
  EXPECT_FALSE(std::filesystem::exists(out));

  // A folder that cannot be written: no partial pack and no temporary file remain.
  if (geteuid() != 0) {
    std::filesystem::create_directory(folder_ / "ro");
    chmod((folder_ / "ro").c_str(), 0500);
    Pack("", {MakeFile("b", 100, 2)}, (folder_ / "ro" / "o.KXW").string());
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "ro"));
  }
}

TEST_F(ListrelTest, ExistingPackIsReplacedWhole) {
  const std::string out = (folder_ / "o.KXW").string();
  WriteFile(out, std::string(100000, 'x'));
  Pack("", {MakeFile("a", 100, 1)}, out);
  auto reader = PackReader::Open(out);
  ASSERT_TRUE(reader);
  // Only the new pack's length remains, not the 100000 bytes of the old file, because the
  // temporary file replaces it by rename.
  EXPECT_EQ(std::filesystem::file_size(out),
            static_cast<std::uintmax_t>(reader->header().totalLength));
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
  }
}

TEST_F(ListrelTest, ZoomIsTruncatedAndRunsWithoutFilesAreRefusedByTheReader) {
  const std::string out = (folder_ / "o.KXW").string();
  Pack("", {MakeFile("a", 100, 1)}, out, 99.9f);
  // The host's float zoom is stored as an int, cut toward zero.
  EXPECT_EQ(PackReader::Open(out)->header().zoom, 99);

  Pack("", {}, out);
  // With no files only the header area is written, 668 bytes, and the reader rejects it as a bad
  // format.
  EXPECT_EQ(std::filesystem::file_size(out), 668u);
  kxw::PackError error;
  EXPECT_FALSE(PackReader::Open(out, &error));
  EXPECT_EQ(error, kxw::PackError::kBadFormat);
}

TEST_F(ListrelTest, CallsOutOfOrderDoNothing) {
  // Before InitOCX each call returns 0 or an empty log and writes nothing.
  EXPECT_EQ(control_->SetDoInfo((folder_ / "o.KXW").string(), 1.0f, "", ""), 0);
  EXPECT_EQ(control_->AddSingFileName("x", "", ""), 0);
  EXPECT_EQ(control_->StratDoFile("", "", nullptr), "");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "o.KXW"));

  // A second InitOCX discards the first run's list.
  control_->InitOCX("", "", "", "");
  control_->AddSingFileName(MakeFile("a", 100, 1), "", "");
  control_->InitOCX("", "", "", "");
  control_->SetDoInfo((folder_ / "o.KXW").string(), 100.0f, "", "");
  control_->AddSingFileName(MakeFile("b", 200, 2), "", "");
  control_->StratDoFile("", "", nullptr);
  auto reader = PackReader::Open((folder_ / "o.KXW").string());
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->header().pageCount, 1);
  // Only file b remains listed: 200 bytes less the prefix gives 170 data bytes.
  EXPECT_EQ(reader->entries()[0].dataLength, 170);
}

}  // namespace
