/*
 * Tests the engine's reading of torrent files, with no session. The first test covers a v1-only
 * torrent, a hybrid torrent and one whose comment is stored in GBK. It checks that the hash is 40
 * hex digits equal to the helper's v1 hash, that the comment comes back as UTF-8, and that a
 * released handle gives an empty hash. The second test checks that bad input gives handle 0.
 */
#include <gtest/gtest.h>

#include "common/codepage.h"
#include "platform/bt/engine.h"
#include "platform/bt/tests/seed_session.h"
#include "tests/support/test_folder.h"

namespace bt {
namespace {

using kxw::test::TempFolder;

TEST(TorrentFileTest, InfoHashIsTheV1HashAndCommentIsUtf8) {
  struct Case {
    const char* name;
    bool v1_only;
    std::string comment;  // as stored in the torrent
    std::string expected;
  } cases[] = {
      {"v1 only", true, "第一期", "第一期"},
      {"hybrid", false, "", ""},
      {"GBK comment", true, kxw::ToGbk("第一期"), "第一期"},
  };
  // Each case gets a fresh folder. SCOPED_TRACE names the failing case in assertion output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    auto torrent = test::MakeTorrent(folder.path(), "x.kxw", {{"", test::RandomBytes(40000)}},
                                     c.v1_only, c.comment);
    Engine engine;  // torrent files need no session
    TorrentHandle handle = engine.OpenTorrent(torrent.string());
    ASSERT_NE(handle, 0u);
    std::string hash = engine.Torrent_GetInfoHash(handle);
    EXPECT_EQ(hash.size(), 40u);
    EXPECT_EQ(hash, test::InfoHash(torrent));
    EXPECT_EQ(engine.Torrent_GetComment(handle), c.expected);
    engine.ReleaseTorrent(handle);
    // Once released, the handle no longer names a torrent, so the query yields an empty string
    // rather than the old hash.
    EXPECT_EQ(engine.Torrent_GetInfoHash(handle), "");
  }
}

TEST(TorrentFileTest, RefusesWhatIsNoTorrent) {
  TempFolder folder;
  // This is valid bencode with a dictionary at the top, but it is no valid torrent, so it passes
  // the decode and fails later.
  kxw::test::WriteFile(folder / "bad.torrent", "d4:infoi1ee");
  Engine engine;
  EXPECT_EQ(engine.OpenTorrent((folder / "bad.torrent").string()), 0u);
  EXPECT_EQ(engine.OpenTorrent((folder / "missing.torrent").string()), 0u);
  // A folder path, not a file, must be refused too.
  EXPECT_EQ(engine.OpenTorrent(folder.path().string()), 0u);
}

}  // namespace
}  // namespace bt
