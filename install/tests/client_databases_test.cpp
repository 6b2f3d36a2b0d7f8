// The client's databases as the install step creates them: every table the client reads,
// seeded; a second run keeps what the client wrote; the pictures come out whole.
#include "install/client_databases.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>

#include "client/base/service_addresses.h"
#include "common/profile.h"
#include "platform/db/database.h"
#include "platform/win/registry.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

class ClientDatabasesTest : public ::testing::Test {
 protected:
  // One QGuiApplication serves the whole suite, because the install step draws pictures with
  // QPainter. argc and argv are static because QGuiApplication needs them to stay valid for its
  // lifetime.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "client_databases_test";
    static char* argv[] = {name, nullptr};
    app_ = new QGuiApplication(argc, argv);
  }
  static void TearDownTestSuite() { delete app_; }

  static QGuiApplication* app_;
  kxw::test::TempFolder root_;
};
QGuiApplication* ClientDatabasesTest::app_ = nullptr;

TEST_F(ClientDatabasesTest, BothDatabasesAreCreatedSeededAndKept) {
  // Points the install at a local service. Every built-in address and server line is later
  // expected to use this base. The variable stays set for the rest of the process.
  setenv("KXW_SERVICE_URL", "http://127.0.0.1:5999", 1);
  ASSERT_EQ(install::PrepareClient(root_.path().string()), "");
  db::Connection data, pictures;
  ASSERT_TRUE(data.Open((root_ / "data.mdb").string()));
  ASSERT_TRUE(pictures.Open((root_ / "PicData.mdb").string()));
  for (const char* table : {"InitStart", "DownName", "province", "city"})
    EXPECT_TRUE(data.HasTable(table)) << table;
  for (const char* table : {"Main", "TopOpenUrl", "ButBmp", "JPG_File"})
    EXPECT_TRUE(pictures.HasTable(table)) << table;

  db::Query cities;
  // Selects the provinces whose name starts with the bound text (LIKE ? || '%') and the cities
  // whose father is one of their provinceIDs.
  ASSERT_TRUE(cities.Open(data,
                          "SELECT * FROM city WHERE father IN (SELECT provinceID FROM province "
                          "WHERE province LIKE ? || '%')",
                          {std::string("广东")}));
  EXPECT_EQ(cities.RecordCount(), 4u);
  EXPECT_EQ(cities.FieldText("city"), "广州");

  db::Query main;
  ASSERT_TRUE(main.Open(pictures, "SELECT * FROM Main"));
  // ButCount in Main is the number of rows that ButBmp must hold; the same count locates the last
  // picture strip below.
  const int count = std::stoi(main.FieldText("ButCount"));
  db::Query buttons;
  ASSERT_TRUE(buttons.Open(pictures, "SELECT * FROM ButBmp ORDER BY SNID ASC"));
  EXPECT_EQ(buttons.RecordCount(), static_cast<std::size_t>(count));
  // The picture's file suffix comes from Main's BmpType.
  const std::string picture = (root_ / ("Pictemp" + main.FieldText("BmpType"))).string();
  // Saves the first button row's ButBmpYD blob. A null QImage after loading means the blob is not
  // a whole picture.
  ASSERT_TRUE(db::SaveBlobToFile(buttons, "ButBmpYD", picture));
  EXPECT_FALSE(QImage(QString::fromStdString(picture)).isNull());
  db::Query strips;
  ASSERT_TRUE(strips.Open(pictures, "SELECT * FROM JPG_File ORDER BY SNID ASC"));
  // count - 1 is the last strip when there are ButCount rows, so a JPG_File table with fewer rows
  // fails here.
  ASSERT_TRUE(strips.MoveTo(count - 1));
  ASSERT_TRUE(db::SaveBlobToFile(strips, "JPG", (root_ / "Pictemp.jpg").string()));
  EXPECT_FALSE(QImage(QString::fromStdString((root_ / "Pictemp.jpg").string())).isNull());
  // `buttons` is still on its first row, whose link must name the placeholder host that the first
  // run's server line replaces.
  EXPECT_NE(buttons.FieldText("UrlLink").find(harrowen::kPlaceholderPageHost), std::string::npos);

  // The tree points at the service named, and the guide type opens in the client.
  EXPECT_EQ(harrowen::BuiltInBtBases(root_.path().string()),
            std::vector<std::string>(6, "http://127.0.0.1:5999"));
  EXPECT_EQ(win::Registry::ReadText(win::Hive::ClassesRoot, ".KXG"), "KXWDownFile");
  // The first run's server lines are the service's host; the portal's local pages exist.
  const std::string settings = (root_ / "System" / "Service.ini").string();
  // Both server lines hold host and port only, without the scheme.
  for (const char* key : {"LineLoginHost", "LinePageHost"})
    EXPECT_EQ(kxw::ReadProfileString(settings, "MAIN", key, ""), "127.0.0.1:5999") << key;
  EXPECT_NE(kxw::test::ReadFile(root_ / "default" / "CheckApi.htm").find("useradd"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(root_ / "default" / "adpanel.htm"));
  // The account pages are the service's.
  const std::string accounts = (root_ / "default" / "longurl.dat").string();
  // rfind(prefix, 0) == 0 holds only when the address starts with the service base.
  for (const char* key : {"reg", "long", "mangpage", "unpas"})
    EXPECT_EQ(kxw::ReadProfileString(accounts, "long", key, "").rfind("http://127.0.0.1:5999/", 0),
              0u)
        << key;

  // A second run keeps what the client has written.
  ASSERT_TRUE(data.Execute("UPDATE InitStart SET IDName=?", {std::string("u1")}));
  // Closed so that the database file is not held open while the install runs again.
  data.Close();
  ASSERT_EQ(install::PrepareClient(root_.path().string()), "");
  ASSERT_TRUE(data.Open((root_ / "data.mdb").string()));
  db::Query state;
  ASSERT_TRUE(state.Open(data, "SELECT IDName FROM InitStart"));
  EXPECT_EQ(state.FieldText("IDName"), "u1");
  EXPECT_FALSE(fs::exists(root_ / "data.mdb.new"));
}

// The files that the client opens by name are there: the guide type's icon, the login
// animation, the notice sound and the download centre's ad configuration with its page.
TEST_F(ClientDatabasesTest, ShippedFilesAreMadeAndKept) {
  ASSERT_EQ(install::PrepareClient(root_.path().string()), "");
  std::vector<fs::path> icons = {root_ / "System" / "KXWDoc.ico"};
  // Five frames, the same as kAnimationFrames.
  for (int frame = 1; frame <= 5; ++frame)
    icons.push_back(root_ / ("ND" + std::to_string(frame) + ".ico"));
  for (const fs::path& icon : icons) {
    const QImage image(QString::fromStdString(icon.string()));
    EXPECT_EQ(image.size(), QSize(32, 32)) << icon;
  }
  // Two neighbouring frames must differ, since each frame lights a different dot.
  EXPECT_NE(QImage(QString::fromStdString(icons[1].string())),
            QImage(QString::fromStdString(icons[2].string())));
  const std::string sound = kxw::test::ReadFile(root_ / "default" / "Tssound.wav");
  // 44 bytes is the PCM WAV header, so a larger file holds at least one sample byte.
  ASSERT_GT(sound.size(), 44u);
  EXPECT_EQ(sound.substr(0, 4), "RIFF");
  // "WAVE" sits at offset 8 and "fmt " at 12, and "data" follows at 36 after the 16-byte format
  // block.
  EXPECT_EQ(sound.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(sound.substr(36, 4), "data");
  std::string page =
      kxw::ReadProfileString((root_ / "TBGGConfig.ini").string(), "MAIN", "Page", "");
  // Page is stored with a backslash separator; it is changed to slashes so the file can be checked
  // under the tree.
  std::replace(page.begin(), page.end(), '\\', '/');
  ASSERT_FALSE(page.empty());
  EXPECT_TRUE(fs::is_regular_file(root_ / page)) << page;
  EXPECT_EQ(kxw::ReadProfileString((root_ / "TBGGConfig.ini").string(), "MAIN", "TimeUrl", ""),
            std::string("http://") + harrowen::kPlaceholderPageHost + "/portal/ad/tbdown.htm");

  // Replaces the sound with the user's own content, which the second run must leave alone.
  kxw::test::WriteFile(root_ / "default" / "Tssound.wav", "mine");
  ASSERT_EQ(install::PrepareClient(root_.path().string()), "");
  EXPECT_EQ(kxw::test::ReadFile(root_ / "default" / "Tssound.wav"), "mine");
}

}  // namespace

namespace {

TEST(DownloadFoldersTest, TbIniNamesFoldersThatExistAndIsKept) {
  kxw::test::TempFolder root;
  ASSERT_EQ(install::PrepareDownloadFolders(root.path().string()), "");
  const std::string tbIni = (root / "TB.INI").string();
  for (const char* key : {"TBINI", "TBZZ", "TBZZ_ServerDown", "TBPath"}) {
    const std::string value = kxw::ReadProfileString(tbIni, "MAIN", key, "");
    // Each folder key holds a path relative to the tree root behind a leading backslash, which is
    // stripped to check the folder under `root`.
    ASSERT_EQ(value.substr(0, 1), "\\") << key;
    EXPECT_TRUE(std::filesystem::is_directory(root / value.substr(1))) << key;
  }
  EXPECT_EQ(kxw::ReadProfileString(tbIni, "MAIN", "TBGGFile", ""), "\\TBGGConfig.ini");
  // A user's change to TBZZ must survive another PrepareDownloadFolders.
  EXPECT_TRUE(kxw::WriteProfileString(tbIni, "MAIN", "TBZZ", "\\Engines"));
  ASSERT_EQ(install::PrepareDownloadFolders(root.path().string()), "");
  EXPECT_EQ(kxw::ReadProfileString(tbIni, "MAIN", "TBZZ", ""), "\\Engines");
}

}  // namespace
