// All-or-nothing extraction of password-protected archives: good archives install whole,
// unsafe, damaged or wrongly-keyed ones leave the folder and everything outside it as they
// were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <tuple>

#include "common/codepage.h"
#include "platform/zip/tests/zip_writer.h"
#include "platform/zip/zip_extract.h"
#include "tests/support/test_folder.h"

namespace kxw::zip {
namespace {

namespace fs = std::filesystem;
using test::HollowMember;
using test::MemberSpec;
using test::Snapshot;
using test::WriteArchive;

constexpr char kPassword[] = "secret()";

class ZipExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(install_ / "sub");
    fs::create_directories(outside_);
    kxw::test::WriteFile(install_ / "keep.txt", "old");
    kxw::test::WriteFile(install_ / "sub" / "data.txt", "old data");
  }
  std::string Archive(const std::vector<MemberSpec>& members,
                      const std::string& password = kPassword) {
    const std::string path = (folder_ / "a.zip").string();
    EXPECT_TRUE(WriteArchive(path, members, password));
    return path;
  }
  // Everything in the temporary folder except the archive: the install folder, what lies
  // beside it and outside it.
  std::map<std::string, std::string> World() {
    auto world = Snapshot(folder_.path());
    world.erase("a.zip");
    return world;
  }

  kxw::test::TempFolder folder_;
  fs::path install_ = folder_ / "install";
  fs::path outside_ = folder_ / "outside";
};

TEST_F(ZipExtractTest, InstallsEveryMemberWithFoldersModesAndChineseNames) {
  const auto result = ExtractAll(Archive({{"keep.txt", "new!"},
                                          {"sub/", "", 040755},
                                          {"empty/", "", 040755},
                                          {"sub/data.txt", "new data"},
                                          {"deep\\er/file.bin", std::string("\0\1\2\3", 4)},
                                          {ToGbk("数据/说明.txt"), "gbk!"},
                                          {"标题.txt", "utf8", 0100644, true},
                                          {"sub/four.txt", "4444"},
                                          {"UpDataKXW.Exe", "#!/bin/sh\n", 0100755}}),
                                 install_.string(), kPassword);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.files.size(), 7u);
  EXPECT_EQ(kxw::test::ReadFile(install_ / "sub" / "four.txt"), "4444");
  EXPECT_EQ(kxw::test::ReadFile(install_ / "keep.txt"), "new!");
  EXPECT_EQ(kxw::test::ReadFile(install_ / "sub" / "data.txt"), "new data");
  EXPECT_EQ(kxw::test::ReadFile(install_ / "deep" / "er" / "file.bin"), std::string("\0\1\2\3", 4));
  EXPECT_EQ(kxw::test::ReadFile(install_ / "数据" / "说明.txt"), "gbk!");
  EXPECT_EQ(kxw::test::ReadFile(install_ / "标题.txt"), "utf8");
  EXPECT_FALSE(fs::exists(install_ / "empty"));  // a stored folder that holds no file
  struct stat updater {};
  ASSERT_EQ(stat((install_ / "UpDataKXW.Exe").c_str(), &updater), 0);
  EXPECT_NE(updater.st_mode & S_IXUSR, 0u);
  struct stat plain {};
  ASSERT_EQ(stat((install_ / "keep.txt").c_str(), &plain), 0);
  EXPECT_EQ(plain.st_mode & 0111, 0u);
  // No staging or backup folder is left beside or inside the install folder.
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    EXPECT_TRUE(entry.path().filename() == "install" || entry.path().filename() == "outside" ||
                entry.path().filename() == "a.zip")
        << entry.path();
  EXPECT_FALSE(fs::exists(install_ / ".staging"));
}

TEST_F(ZipExtractTest, RefusesArchivesThatCouldWriteOutsideAndChangesNothing) {
  const std::string absolute = (outside_ / "x").string();
  const struct Case {
    const char* what;
    MemberSpec member;
  } cases[] = {
      {"parent", {"../x", "evil"}},
      {"parent inside a path", {"sub/../../outside/x", "evil"}},
      {"backslash parent", {"..\\outside\\x", "evil"}},
      {"absolute", {absolute, "evil"}},
      {"absolute with backslash", {"\\tmp\\x", "evil"}},
      {"drive", {"C:/x", "evil"}},
      {"link", {"link", outside_.string(), 0120777}},
      {"relative link", {"sub/up", "../../outside", 0120777}},
      {"device", {"dev", "", 020644}},
      {"control character", {"a\x01.txt", "evil"}},
  };
  const auto before = World();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The unsafe member comes last, after good ones: nothing may be installed all the same.
    const auto result = ExtractAll(Archive({{"keep.txt", "new!"}, c.member, {"late.txt", "late"}}),
                                   install_.string(), kPassword);
    EXPECT_EQ(result.error, ExtractError::kUnsafeMember);
    EXPECT_EQ(World(), before);
    EXPECT_FALSE(fs::exists("/tmp/x") && kxw::test::ReadFile("/tmp/x") == "evil");
  }
}

TEST_F(ZipExtractTest, WrongPasswordDamageOrNoArchiveInstallNothing) {
  const auto before = World();
  const std::string good = Archive({{"keep.txt", std::string(200000, 'n')}, {"more.txt", "more"}});
  EXPECT_EQ(ExtractAll(good, install_.string(), "wrong").error, ExtractError::kRead);
  EXPECT_EQ(ExtractAll(good, install_.string(), "").error, ExtractError::kRead);
  EXPECT_EQ(World(), before);

  // The same archive cut short, and one with a byte of the data flipped.
  std::string bytes = kxw::test::ReadFile(good);
  kxw::test::WriteFile(folder_ / "short.zip", bytes.substr(0, bytes.size() / 2));
  bytes[bytes.size() / 4] ^= 0x55;
  kxw::test::WriteFile(folder_ / "flipped.zip", bytes);
  kxw::test::WriteFile(folder_ / "text.zip", "no archive");
  for (const char* name : {"short.zip", "flipped.zip", "text.zip", "missing.zip"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ExtractAll((folder_ / name).string(), install_.string(), kPassword).ok());
    EXPECT_EQ(kxw::test::ReadFile(install_ / "keep.txt"), "old");
    EXPECT_FALSE(fs::exists(install_ / "more.txt"));
  }
}

// Members flagged encrypted whose stored data is empty: no encryption header is there for
// the password to decrypt and check, so they would open with any password. The archive is
// refused whatever the password.
TEST_F(ZipExtractTest, MembersWithoutAnEncryptionHeaderInstallNothing) {
  const struct Case {
    const char* what;
    std::vector<test::RawMember> members;
  } cases[] = {
      {"traditional",
       {HollowMember("keep.txt"), HollowMember("sub/data.txt"), HollowMember("new.txt")}},
      {"AES", {HollowMember("keep.txt", true)}},
  };
  const auto before = World();
  const std::string archive = (folder_ / "a.zip").string();
  for (const Case& c : cases) {
    ASSERT_TRUE(test::WriteRawArchive(archive, c.members));
    for (const char* password : {kPassword, "any other"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + password);
      EXPECT_EQ(ExtractAll(archive, install_.string(), password).error,
                ExtractError::kNoEncryptionHeader);
      EXPECT_EQ(World(), before);
    }
  }
}

// Sets the extracted size that the entries named `name` declare, in the local header and the
// central directory alike (archives without zip64 fields).
void DeclareSize(const fs::path& archive, const std::string& name, std::uint32_t size) {
  std::string bytes = kxw::test::ReadFile(archive);
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  for (const auto& [signature, sizeAt, nameLengthAt, nameAt] :
       {std::tuple{std::string("PK\3\4"), 22, 26, 30}, {std::string("PK\1\2"), 24, 28, 46}})
    for (std::size_t at = bytes.find(signature); at != std::string::npos;
         at = bytes.find(signature, at + 4))
      if (bytes.compare(at + nameAt, name.size(), name) == 0 &&
          u16(at + nameLengthAt) == name.size())
        put32(at + sizeAt, size);
  kxw::test::WriteFile(archive, bytes);
}

TEST_F(ZipExtractTest, PlainMembersAndMembersOverTheLimitInstallNothing) {
  constexpr std::uint64_t kLimit = 1 << 20;
  const struct Case {
    const char* what;
    std::vector<MemberSpec> members;
    const char* password;
    ExtractError error;
  } cases[] = {
      {"one plain member",
       {{"keep.txt", "new!"}, {"plain.txt", "p", 0100644, false, true}},
       kPassword,
       ExtractError::kNotEncrypted},
      {"no encryption at all",
       {{"keep.txt", "new!"}, {"sub/", "", 040755}},
       "",
       ExtractError::kNotEncrypted},
      {"over the limit together",
       {{"keep.txt", "new!"},
        {"a.bin", "", 0100644, false, false, kLimit / 2},
        {"b.bin", "", 0100644, false, false, kLimit / 2 + 1}},
       kPassword,
       ExtractError::kTooLarge},
  };
  const auto before = World();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExtractAll(Archive(c.members, c.password), install_.string(), kPassword,
                         {.maxBytes = kLimit})
                  .error,
              c.error);
    EXPECT_EQ(World(), before);
  }
  // Just at the limit, it installs.
  const auto result =
      ExtractAll(Archive({{"keep.txt", "new!"}, {"a.bin", "", 0100644, false, false, kLimit - 4}}),
                 install_.string(), kPassword, {.maxBytes = kLimit});
  ASSERT_TRUE(result.ok()) << static_cast<int>(result.error);
  EXPECT_EQ(fs::file_size(install_ / "a.bin"), kLimit - 4);
}

// A member whose entry declares less than its data holds is read no further than declared:
// with writes above 1 MiB refused to this process, 64 MiB of data declared as 1,000 bytes is
// refused as unreadable, never written out.
TEST_F(ZipExtractTest, AMemberIsNeverReadPastItsDeclaredSize) {
  const std::string archive =
      Archive({{"keep.txt", "new!"}, {"bomb.bin", "", 0100644, false, false, 64 << 20}});
  DeclareSize(archive, "bomb.bin", 1000);
  const auto before = World();
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const struct rlimit small = {1 << 20, old.rlim_max};
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const ExtractError error = ExtractAll(archive, install_.string(), kPassword).error;
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(error, ExtractError::kRead);
  EXPECT_EQ(World(), before);
}

TEST_F(ZipExtractTest, AStopRequestInstallsNothing) {
  const std::string archive = Archive({{"keep.txt", "new!"}, {"more.txt", "more"}});
  const auto before = World();
  const std::atomic<bool> stop = true;
  EXPECT_EQ(ExtractAll(archive, install_.string(), kPassword, {.stop = &stop}).error,
            ExtractError::kStopped);
  EXPECT_EQ(World(), before);
}

// A file that would land through a link in the folder, or that needs a folder where a file
// stands, refuses the archive before anything is changed.
TEST_F(ZipExtractTest, ALinkInTheFolderLeadingOutsideOrAFileInTheWayRefusesTheArchive) {
  fs::create_directory_symlink(outside_, install_ / "away");
  const struct Case {
    const char* what;
    MemberSpec member;
  } cases[] = {
      {"a file through the link", {"away/x", "evil"}},
      {"a folder through the link", {"away/made/x", "evil"}},
      {"a folder over a file", {"keep.txt/x", "evil"}},
      {"a folder deeper over a file", {"sub/data.txt/y/x", "evil"}},
  };
  const auto before = World();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result =
        ExtractAll(Archive({{"a.txt", "aaaa"}, c.member}), install_.string(), kPassword);
    EXPECT_EQ(result.error, ExtractError::kInstall);
    EXPECT_EQ(World(), before);
  }
}

TEST_F(ZipExtractTest, AFailureWhileMovingInPutsBackWhatWasReplaced) {
  // "sub" is a folder in the install folder, so the member "sub" cannot replace it; nothing
  // is moved in, and no folder is made for the members before it.
  const auto before = World();
  const auto result = ExtractAll(
      Archive({{"a.txt", "aaaa"}, {"keep.txt", "new!"}, {"new/b.txt", "bbbb"}, {"sub", "file"}}),
      install_.string(), kPassword);
  EXPECT_EQ(result.error, ExtractError::kInstall);
  EXPECT_EQ(World(), before);
}

// Stored folders are never made: an archive of folders alone, encrypted or not, installs
// nothing; a folder is made only to hold a file the archive installs, and never under the
// name of a database's side file, which refuses the archive.
TEST_F(ZipExtractTest, FoldersAreMadeOnlyForTheFilesTheyHoldAndNeverAsADatabasesSideFile) {
  const auto before = World();
  for (const char* password : {"", kPassword}) {
    SCOPED_TRACE(*password ? "with a password" : "without one");
    const auto result = ExtractAll(Archive({{"data.mdb-journal/", "", 040755},
                                            {"PicData.mdb-journal/", "", 040755},
                                            {"MyData/晨报A1.KXW/", "", 040755}},
                                           password),
                                   install_.string(), kPassword);
    ASSERT_TRUE(result.ok()) << static_cast<int>(result.error);
    EXPECT_TRUE(result.files.empty());
    EXPECT_EQ(World(), before);
  }
  for (const char* name :
       {"data.mdb-journal/x.txt", "System/a.db-WAL/x.txt", "d/PicData.mdb-shm/e/x.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(
        ExtractAll(Archive({{"keep.txt", "new!"}, {name, "evil"}}), install_.string(), kPassword)
            .error,
        ExtractError::kForbiddenFolder);
    EXPECT_EQ(World(), before);
  }
  const auto result = ExtractAll(
      Archive({{"empty/", "", 040755}, {"made/", "", 040755}, {"made/in/it.txt", "file"}}),
      install_.string(), kPassword);
  ASSERT_TRUE(result.ok()) << static_cast<int>(result.error);
  EXPECT_EQ(result.files, std::vector<std::string>{"made/in/it.txt"});
  EXPECT_FALSE(fs::exists(install_ / "empty"));
  EXPECT_EQ(kxw::test::ReadFile(install_ / "made" / "in" / "it.txt"), "file");
}

// Flips the last stored byte of the member `name` (for AES, a byte of its authentication
// code), in an archive whose local headers give the sizes.
void FlipLastStoredByte(const fs::path& archive, const std::string& name) {
  std::string bytes = kxw::test::ReadFile(archive);
  auto le = [&](std::size_t at, int n) {
    std::size_t value = 0;
    for (int i = n - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  for (std::size_t at = bytes.find("PK\3\4"); at != std::string::npos;
       at = bytes.find("PK\3\4", at + 4))
    if (le(at + 26, 2) == name.size() && bytes.compare(at + 30, name.size(), name) == 0)
      bytes[at + 30 + name.size() + le(at + 28, 2) + le(at + 18, 4) - 1] ^= 0x5a;
  kxw::test::WriteFile(archive, bytes);
}

// A member must prove the password with its data. Encrypted the traditional way, empty data
// leaves one check byte, which one header in 256 made without the password passes, and up to 3
// bytes leave at most 32 bits: such members refuse the archive, even when the password made
// them. AES members prove it with their authentication code, also when their data is empty.
TEST_F(ZipExtractTest, MembersThatCannotProveThePasswordInstallNothing) {
  const std::string lucky = test::LuckyTraditionalHeader(kPassword, 0);
  const std::string archive = (folder_ / "a.zip").string();
  const auto before = World();
  ASSERT_TRUE(test::WriteRawArchive(archive, {{"keep.txt", lucky, false, 0, 0}}));
  EXPECT_EQ(ExtractAll(archive, install_.string(), kPassword).error, ExtractError::kUnproven);
  EXPECT_EQ(World(), before);

  const struct Case {
    const char* what;
    MemberSpec member;
    ExtractError error;
  } cases[] = {
      {"empty", {"new.txt", ""}, ExtractError::kUnproven},
      {"1 byte", {"new.txt", "1"}, ExtractError::kUnproven},
      {"3 bytes", {"new.txt", "333"}, ExtractError::kUnproven},
      {"AES, empty, its code changed",
       {"new.txt", "", 0100644, false, false, 0, true},
       ExtractError::kRead},
      {"AES, 1 byte, its code changed",
       {"new.txt", "1", 0100644, false, false, 0, true},
       ExtractError::kRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Archive({{"keep.txt", "new!"}, c.member});
    if (c.member.aes) FlipLastStoredByte(archive, c.member.name);
    EXPECT_EQ(ExtractAll(archive, install_.string(), kPassword).error, c.error);
    EXPECT_EQ(World(), before);
  }
  const auto result =
      ExtractAll(Archive({{"empty.txt", "", 0100644, false, false, 0, true}, {"four.txt", "4444"}}),
                 install_.string(), kPassword);
  ASSERT_TRUE(result.ok()) << static_cast<int>(result.error);
  EXPECT_EQ(kxw::test::ReadFile(install_ / "empty.txt"), "");
  EXPECT_EQ(kxw::test::ReadFile(install_ / "four.txt"), "4444");
}

TEST(SafeMemberPathTest, NormalisesOrRefusesNames) {
  const struct {
    const char* name;
    std::optional<std::string> path;
  } cases[] = {
      {"a.txt", "a.txt"},
      {"dir/", "dir/"},
      {"a\\b\\c.txt", "a/b/c.txt"},
      {"./a//b/./c", "a/b/c"},
      {"a..b/c...", "a..b/c..."},
      {"", std::nullopt},
      {"./", std::nullopt},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"a/../b", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"c:evil", std::nullopt},
      {"a\nb", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeMemberPath(c.name), c.path) << c.name;
}

}  // namespace
}  // namespace kxw::zip
