// The client identifier from a made-up system: mounts, disk links and network adapters in
// folders of the test.
#include "client/base/client_id.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::WriteFile;

// Each test gets a fresh temporary tree laid out like a system: a mount table file, by-label and
// by-uuid link folders, a net class folder, and device files that the links point to.
class ClientIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mnt/data exists so that a test can mount a second volume there.
    for (const char* folder : {"dev/disk/by-label", "dev/disk/by-uuid", "net", "mnt/data"})
      fs::create_directories(folder_ / folder);
    // Empty device files, so that the links and the mount table's sources name files that exist.
    WriteFile(folder_ / "dev" / "sda1", "");
    WriteFile(folder_ / "dev" / "sdb1", "");
    sources_.mountInfo = (folder_ / "mountinfo").string();
    sources_.disksByLabel = (folder_ / "dev/disk/by-label").string();
    sources_.disksByUuid = (folder_ / "dev/disk/by-uuid").string();
    sources_.netClass = (folder_ / "net").string();
    // By default only the root on sda1 and /proc are mounted and only a loopback adapter exists;
    // each test adds to this.
    Mounts("");
    // Flags 0x9 rather than the default 0x1003 of other adapters; the tests expect this adapter to
    // add nothing to the identifier.
    Adapter("lo", 1, "00:00:00:00:00:00", "0x9");
  }
  void Mounts(const std::string& more) {
    // Lines in the mountinfo layout: the root line names sda1 as its source, and `more` is
    // appended after the fixed lines, so it must end in a newline.
    WriteFile(folder_ / "mountinfo", "21 1 8:1 / / rw,relatime shared:1 - ext4 " + Dev("sda1") +
                                         " rw\n"
                                         "22 21 0:5 / /proc rw - proc proc rw\n" +
                                         more);
  }
  std::string Dev(const char* name) const { return (folder_ / "dev" / name).string(); }
  // Creates dev/disk/<kind>/<name> pointing to dev/<device>, in the way the system's by-label and
  // by-uuid links do.
  void Link(const char* kind, const std::string& name, const char* device) {
    fs::create_symlink(folder_ / "dev" / device, folder_ / "dev" / "disk" / kind / name);
  }
  // Writes the three files read for each adapter (address, ifindex and flags), each ending in a
  // newline like the system's files.
  void Adapter(const char* name, int index, const char* address, const char* flags = "0x1003") {
    fs::create_directories(folder_ / "net" / name);
    WriteFile(folder_ / "net" / name / "address", std::string(address) + "\n");
    WriteFile(folder_ / "net" / name / "ifindex", std::to_string(index) + "\n");
    WriteFile(folder_ / "net" / name / "flags", std::string(flags) + "\n");
  }

  kxw::test::TempFolder folder_;
  harrowen::SystemSources sources_;
};

TEST_F(ClientIdTest, RootVolumeAndFirstAdapterWithoutSecondVolume) {
  Link("by-label", "system", "sda1");  // a lower-case label comes out upper-cased
  Link("by-uuid", "00002f3a-1111-2222-3333-444455556666", "sda1");
  Adapter("eth1", 3, "aa:bb:cc:dd:ee:ff");
  Adapter("eth0", 2, "00:1b:2c:3d:4e:5f");
  // The adapters are written out of index order; the expected text ends with eth0's address (index
  // 2), not with that of eth1 (index 3), which was written first.
  EXPECT_EQ(harrowen::BuildClientId(sources_), "YP001SYSTEM DISKC 2F3AWK003KXW001B2C3D4E5F");
}

TEST_F(ClientIdTest, SecondVolumeAndEscapedLabel) {
  // The link's name carries \x20 where the system escapes a blank; the expected text has a real
  // blank and upper case.
  Link("by-label", "Win\\x20C", "sda1");
  Link("by-uuid", "1234-ABCD", "sda1");
  Link("by-label", "data", "sdb1");
  Link("by-uuid", "0badf00d-0000-0000-0000-000000000000", "sdb1");
  // The second volume comes only from this mount line for sdb1 on mnt/data, appended to the
  // default table.
  Mounts("30 21 8:17 / " + (folder_ / "mnt/data").string() + " rw - ext4 " + Dev("sdb1") + " rw\n");
  EXPECT_EQ(harrowen::DriveCText(sources_), "WIN C DISKC 1234ABCD");
  EXPECT_EQ(harrowen::DriveDText(sources_), "DATA DISKD BADF00D");
  // No adapter but the loopback one: the text ends after the volume parts.
  EXPECT_EQ(harrowen::BuildClientId(sources_), "YP001WIN C DISKC 1234ABCDZB002DATA DISKD BADF00D");
}

TEST_F(ClientIdTest, VolumeWithoutLabelOrUuidStillHasASerial) {
  // No links at all: the serial is the file system's id, and the empty label leaves the blank.
  const std::string c = harrowen::DriveCText(sources_);
  ASSERT_FALSE(c.empty());
  // rfind at position 0 tests that the text starts with " DISKC ", that is, with an empty label.
  EXPECT_EQ(c.rfind(" DISKC ", 0), 0u);
}

TEST_F(ClientIdTest, NothingReadableGivesAnEmptyIdentifier) {
  // Every source names a path that does not exist, so no volume or adapter can be read.
  harrowen::SystemSources none{(folder_ / "nothing").string(), "/nonexistent", "/nonexistent",
                               "/nonexistent"};
  EXPECT_EQ(harrowen::BuildClientId(none), "");
}

TEST(PlainTextTest, AcceptsPrintableAsciiUpToOneHundredBytes) {
  EXPECT_TRUE(harrowen::IsPlainText("KXW001B2C3D4E5F"));
  // 100 bytes is the limit itself; 101 bytes is refused on the next line.
  EXPECT_TRUE(harrowen::IsPlainText(std::string(100, '~')));
  EXPECT_FALSE(harrowen::IsPlainText(std::string(101, 'A')));
  // A tab is refused: only printable characters pass.
  EXPECT_FALSE(harrowen::IsPlainText("A\tB"));
  // Non-ASCII UTF-8 bytes are refused as well.
  EXPECT_FALSE(harrowen::IsPlainText("网卡"));
}

}  // namespace
