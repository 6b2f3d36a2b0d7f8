#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <filesystem>
#include <memory>

#include "common/codepage.h"
#include "common/profile.h"
#include "platform/adctl/adctl_interface.h"
#include "service/http_server.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"

namespace {

using kxw::test::TempFolder;
using kxw::test::WriteFile;

struct RecordingSink : _DKXFFirstGG_OCXEvents {
  std::vector<std::string> events;
  void OnBak1(const std::string& a, const std::string&, const std::string&,
              const std::string&) override {
    events.push_back("4 " + a);
  }
  void OnCut(const std::string& a, const std::string& b, const std::string& c,
             const std::string& d) override {
    events.push_back("10 " + a + "|" + b + "|" + c + "|" + d);
  }
  void OnCancel(const std::string&, const std::string&, const std::string&,
                const std::string&) override {
    events.push_back("12");
  }
  bool OnStartCutCheck(const std::string& a, const std::string& b, std::string*,
                       std::string*) override {
    events.push_back("13 " + a + "|" + b);
    return true;
  }
  void OnSetCancel(const std::string& a, const std::string&, const std::string&,
                   const std::string&) override {
    events.push_back("14 " + a);
  }
  void OnSetOK(const std::string& a, const std::string& b, const std::string&,
               const std::string&) override {
    events.push_back("15 " + a + "|" + b);
  }
};

// The control as a host gets it: registered from its library and created by class id.
class AdControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(com::RegisterLibrary(ADCTL_LIBRARY), com::S_OK);
    std::string error;
    object_ = com::CreateInstance(adctl::kControlClsid, &error);
    ASSERT_TRUE(object_) << error;
    control_ = com::As<_DKXFFirstGG_OCX>(object_.get());
    ASSERT_NE(control_, nullptr);
    auto* window = com::As<IControlWindow>(object_.get());
    ASSERT_NE(window, nullptr);
    host_ = std::make_unique<QWidget>();
    window_ = window->CreateControlWindow(host_.get());
    ASSERT_EQ(window->CreateControlWindow(host_.get()), window_);
    cookie_ = control_->Events().Advise(&sink_);
  }
  void TearDown() override {
    if (control_) control_->Events().Unadvise(cookie_);
  }
  template <class T>
  T* Child(const char* name) {
    return window_->findChild<T*>(QString::fromLatin1(name));
  }

  TempFolder folder_;
  com::Object object_;
  _DKXFFirstGG_OCX* control_ = nullptr;
  std::unique_ptr<QWidget> host_;
  QWidget* window_ = nullptr;
  RecordingSink sink_;
  std::uint32_t cookie_ = 0;
};

TEST_F(AdControlTest, ShowsThePageItsIniFileNames) {
  std::filesystem::create_directories(folder_ / "ads");
  WriteFile(folder_ / "ads" / "first.htm", kxw::ToGbk("<p>欢迎阅读</p>"));
  WriteFile(folder_ / "FirstConfig.ini", "[MAIN]\r\nPage=ads\\first.htm\r\nLineReply=OK\r\n");
  control_->InitSys(adctl::kHostIdentifier, (folder_ / "FirstConfig.ini").string(),
                    "BN=晨报&BD=2011-02-13&BI=A01", "");
  EXPECT_EQ(Child<QTextBrowser>("page")->toPlainText().toStdString(), "欢迎阅读");
  EXPECT_EQ(control_->GetbDispYesNO(), 1);
  EXPECT_EQ(control_->ReadLineGGFile("", "", ""), "OK");
  EXPECT_FALSE(Child<QPushButton>("accept")->isVisibleTo(window_));

  control_->QuitSys("", "", "", "");
  EXPECT_TRUE(Child<QTextBrowser>("page")->toPlainText().isEmpty());

  // Without an ini file: an empty page that may be shown.
  control_->InitSys(adctl::kHostIdentifier, (folder_ / "missing.ini").string(), "", "");
  EXPECT_TRUE(Child<QTextBrowser>("page")->toPlainText().isEmpty());
  EXPECT_EQ(control_->GetbDispYesNO(), 1);
  EXPECT_EQ(control_->ReadLineGGFile("", "", ""), "");

  WriteFile(folder_ / "TopConfig.ini", "[MAIN]\r\nDisp=0\r\n");
  control_->InitSys(adctl::kHostIdentifier, (folder_ / "TopConfig.ini").string(), "", "");
  EXPECT_EQ(control_->GetbDispYesNO(), 0);
  EXPECT_TRUE(sink_.events.empty());
}

// A panel whose ini file names the service's page shows it once it has come, in the
// character set of its answer; until then, and when the service fails, the local page.
TEST_F(AdControlTest, ShowsTheServicesPageOnceItHasCome) {
  kxw::service::HttpServer server(0);
  server.AddHandler("/utf8.htm", [](const kxw::service::HttpRequest&) {
    return kxw::service::HttpReply{200, "<p>下载中心</p>", "text/html; charset=utf-8"};
  });
  server.AddHandler("/gbk.htm", [](const kxw::service::HttpRequest&) {
    return kxw::service::HttpReply{200, kxw::ToGbk("<p>欢迎使用</p>"), "text/html"};
  });
  server.AddHandler("/meta.htm", [](const kxw::service::HttpRequest&) {
    return kxw::service::HttpReply{
        200, "<html><head><meta charset=\"utf-8\"></head><body>离线阅读</body></html>",
        "text/html"};
  });
  server.AddHandler("/failing.htm", [](const kxw::service::HttpRequest&) {
    return kxw::service::HttpReply{200, "<p>not shown</p>"};
  });
  server.SetBehaviour("/failing.htm", kxw::service::Behaviour::kErrorPage);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  WriteFile(folder_ / "local.htm", kxw::ToGbk("<p>本地页面</p>"));
  const std::string ini = (folder_ / "TBGGConfig.ini").string();
  auto* page = Child<QTextBrowser>("page");
  // Shows the panel of `url`; answers the page shown once its answer has been handled.
  auto shownFor = [&](const std::string& url, const std::string& expected) {
    const std::size_t asked = server.Requests().size();
    WriteFile(ini, "[MAIN]\r\nPage=local.htm\r\nTimeUrl=" + url + "\r\n");
    control_->InitSys(adctl::kHostIdentifier, ini, "BN=TBDOWN&BD=TBDOWN&BI=TBDOWN", "");
    EXPECT_EQ(page->toPlainText().toStdString(), "本地页面") << url;
    if (!kxw::test::RunUntil([&] { return page->toPlainText().toStdString() == expected; },
                             std::chrono::seconds(5)))
      return page->toPlainText().toStdString();
    if (expected != "本地页面") return expected;
    // The local page stays: the service has answered, and its answer had a moment to come.
    if (url.rfind(base, 0) == 0)
      kxw::test::RunUntil([&] { return server.Requests().size() > asked; });
    kxw::test::RunUntil([] { return false; }, std::chrono::milliseconds(200));
    return page->toPlainText().toStdString();
  };
  const struct {
    std::string url;
    std::string shown;
  } cases[] = {
      {base + "/utf8.htm", "下载中心"},    {base + "/gbk.htm", "欢迎使用"},
      {base + "/meta.htm", "离线阅读"},    {base + "/failing.htm", "本地页面"},
      {base + "/missing.htm", "本地页面"}, {"file://" + ini, "本地页面"},
  };
  for (const auto& c : cases) EXPECT_EQ(shownFor(c.url, c.shown), c.shown) << c.url;

  // A page that comes after the panel was told to quit is not shown.
  WriteFile(ini, "[MAIN]\r\nTimeUrl=" + base + "/utf8.htm\r\n");
  control_->InitSys(adctl::kHostIdentifier, ini, "", "");
  control_->QuitSys("", "", "", "");
  kxw::test::RunUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(page->toPlainText().isEmpty());
}

// The wait panel's page names the issue being opened; the pack writer's no-value marker is
// never shown, and names are text, not markup.
TEST_F(AdControlTest, APageShowsTheIssueOfTheQuery) {
  WriteFile(folder_ / "first.htm", kxw::ToGbk("<h2>%BN%</h2><p>%BD% %BI%</p>"));
  WriteFile(folder_ / "FirstConfig.ini", "[MAIN]\r\nPage=first.htm\r\n");
  const std::string ini = (folder_ / "FirstConfig.ini").string();
  control_->InitSys(adctl::kHostIdentifier, ini, "BN=晨报&BD=2011-02-13&BI=A01", "");
  EXPECT_EQ(Child<QTextBrowser>("page")->toPlainText().toStdString(), "晨报\n2011-02-13 A01");
  control_->InitSys(adctl::kHostIdentifier, ini, "BN=<b>x</b>&BD=NotFind&BI=NotFind", "");
  EXPECT_EQ(Child<QTextBrowser>("page")->toPlainText().toStdString(), "<b>x</b>\n");
}

TEST_F(AdControlTest, TheClippingPanelAsksForThePictureThenFinishesTheClip) {
  WriteFile(folder_ / "CutConfig.ini",
            "[MAIN]\r\nCaption=cap\r\nCutFile=clips/cut.bmp\r\nCutOptions=AUTOOUT AUTOOPEN\r\n");
  // A view of 1000 x 700 over a maximum-zoom image of 2000 x 1400; offset 100 (key 307).
  const std::string points = "2000;1000;1400;700;307;110;120;610;420;";
  const std::string description = "晨报##2011-02-13##2011-02-13##3##360##2011-02-13晨报第3版##";
  control_->CutInitSys(adctl::kHostIdentifier, (folder_ / "CutConfig.ini").string(), description,
                       points, "", "");
  EXPECT_TRUE(Child<QPushButton>("accept")->isVisibleTo(window_));
  // The description in words, never as the protocol's text.
  EXPECT_EQ(Child<QLabel>("line")->text().toStdString(), "晨报 2011-02-13 第3版");

  Child<QCheckBox>("option")->click();
  Child<QPushButton>("accept")->click();
  control_->StartCutCheckToFile("", "", "", "", "");
  Child<QPushButton>("cancel")->click();
  EXPECT_EQ(sink_.events, (std::vector<std::string>{
                              "4 1", "4 0", "13 " + description + "|" + points,
                              // The points on the maximum-zoom image, after their bounding box.
                              "10 cap|1020;1040;1020;640;1020;1020;1040;2020;1640;|" +
                                  (folder_ / "clips/cut.bmp").string() + "|AUTOOUT AUTOOPEN",
                              "12"}));
}

TEST_F(AdControlTest, TheClippingPanelShowsTheClippedPicture) {
  QImage preview(120, 80, QImage::Format_RGB32);
  preview.fill(QColor(200, 30, 30));
  const std::string file = (folder_ / "preview.png").string();
  ASSERT_TRUE(preview.save(QString::fromStdString(file)));
  window_->resize(460, 340);
  control_->CutInitSys(adctl::kHostIdentifier, (folder_ / "none.ini").string(), "x##y##y##1##300##",
                       "2000;1000;1400;700;307;110;120;610;420;", file, "");
  auto* picture = Child<QLabel>("picture");
  ASSERT_TRUE(picture->isVisibleTo(window_));
  const QImage shown = picture->pixmap().toImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(200, 30, 30));
  // Without an ini page the panel shows no empty white sheet.
  EXPECT_FALSE(Child<QTextBrowser>("page")->isVisibleTo(window_));
}

// The reader's repeat flag starts on; the box says so, and keeps what the user chose for the
// next clipping panel, which tells the reader at once.
TEST_F(AdControlTest, TheRepeatBoxAndTheReadersFlagNeverStartApart) {
  const std::string ini = (folder_ / "CutConfig.ini").string();
  control_->CutInitSys(adctl::kHostIdentifier, ini, "", "", "", "");
  EXPECT_TRUE(Child<QCheckBox>("option")->isChecked());
  EXPECT_EQ(Child<QCheckBox>("option")->text().toStdString(), "连续裁剪");
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"4 1"}));
  Child<QCheckBox>("option")->click();

  auto next = com::CreateInstance(adctl::kControlClsid);
  ASSERT_TRUE(next);
  auto* control = com::As<_DKXFFirstGG_OCX>(next.get());
  QWidget host;
  QWidget* window = com::As<IControlWindow>(next.get())->CreateControlWindow(&host);
  RecordingSink sink;
  const auto cookie = control->Events().Advise(&sink);
  control->CutInitSys(adctl::kHostIdentifier, ini, "", "", "", "");
  EXPECT_FALSE(window->findChild<QCheckBox*>(QStringLiteral("option"))->isChecked());
  EXPECT_EQ(sink.events, (std::vector<std::string>{"4 0"}));
  control->Events().Unadvise(cookie);
}

TEST_F(AdControlTest, TheSettingsPanelReportsAcceptedOrUnchangedSettings) {
  const std::string setRead = (folder_ / "SetRead.ini").string();
  WriteFile(setRead, "[MAIN]\r\nBInZoon=0\r\n");
  control_->SetReadInitSys(adctl::kSettingsIdentifier, (folder_ / "SetConfig.ini").string(),
                           "晨报##360##1.000000##0##0", setRead);
  auto* option = Child<QCheckBox>("option");
  EXPECT_FALSE(option->isChecked());
  Child<QPushButton>("cancel")->click();
  option->click();
  Child<QPushButton>("accept")->click();
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"14 200", "15 1|晨报##360##1.000000##0##0"}));
  EXPECT_EQ(kxw::ReadProfileString(setRead, "MAIN", "BInZoon", ""), "1");
}

// The publication's zoom and tone are set in a form and stored where the reader reads its
// reading state at the next open (the WorkPar file), as the line it takes first.
TEST_F(AdControlTest, TheSettingsPanelStoresThePublicationsZoomAndTone) {
  const std::string setRead = (folder_ / "SetRead.ini").string();
  WriteFile(setRead, "[MAIN]\r\nWorkPar=state\\pubs.dat\r\n");
  std::filesystem::create_directories(folder_ / "state");
  WriteFile(folder_ / "state" / "pubs.dat",
            kxw::ToGbk("晨报周刊;200;1;0;0\r\n晨报;100;2;5;5\r\n晚报;300;1.2;0;0\r\n"));
  control_->SetReadInitSys(adctl::kSettingsIdentifier, (folder_ / "SetConfig.ini").string(),
                           "晨报##360##1.000000##0##0", setRead);
  // In words: the publication and its values, never the protocol's text.
  EXPECT_EQ(Child<QLabel>("line")->text().toStdString(), "刊物：晨报");
  ASSERT_TRUE(Child<QWidget>("settings")->isVisibleTo(window_));
  EXPECT_EQ(Child<QSpinBox>("zoom")->value(), 360);
  EXPECT_EQ(Child<QDoubleSpinBox>("gamma")->value(), 1.0);
  Child<QSpinBox>("zoom")->setValue(250);
  Child<QDoubleSpinBox>("gamma")->setValue(1.5);
  Child<QSpinBox>("contrast")->setValue(10);
  Child<QSpinBox>("brightness")->setValue(-20);
  Child<QPushButton>("accept")->click();

  EXPECT_EQ(kxw::FromGbk(kxw::test::ReadFile(folder_ / "state" / "pubs.dat")),
            "晨报;250;1.5;10;-20\r\n晨报周刊;200;1;0;0\r\n晚报;300;1.2;0;0\r\n");
  ASSERT_EQ(sink_.events.size(), 1u);
  EXPECT_EQ(sink_.events[0], "15 1|晨报##250##1.500000##10##-20");
}

TEST_F(AdControlTest, TheWindowAndTheControlMayGoInEitherOrder) {
  host_.reset();  // the window goes with its host
  control_->InitSys(adctl::kHostIdentifier, "", "", "");
  control_->Events().Unadvise(cookie_);
  control_ = nullptr;
  object_.reset();

  auto again = com::CreateInstance(adctl::kControlProgId);
  ASSERT_TRUE(again);
  QWidget host;
  QPointer<QWidget> window = com::As<IControlWindow>(again.get())->CreateControlWindow(&host);
  again.reset();  // the control takes its window with it
  EXPECT_TRUE(window.isNull());
}

TEST(AdControlIdentifiers, HaveTheirFixedLengths) {
  EXPECT_EQ(std::string(adctl::kHostIdentifier).size(), 21u);
  EXPECT_EQ(std::string(adctl::kSettingsIdentifier).size(), 11u);
}

}  // namespace
