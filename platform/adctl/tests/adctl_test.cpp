#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <filesystem>
#include <memory>

#include "common/codepage.h"
#include "common/profile.h"
#include "platform/adctl/adctl_interface.h"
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

TEST_F(AdControlTest, TheClippingPanelAsksForThePictureThenFinishesTheClip) {
  WriteFile(folder_ / "CutConfig.ini",
            "[MAIN]\r\nCaption=cap\r\nCutFile=clips/cut.bmp\r\nCutOptions=AUTOOUT AUTOOPEN\r\n");
  // A view of 1000 x 700 over a maximum-zoom image of 2000 x 1400; offset 100 (key 307).
  const std::string points = "2000;1000;1400;700;307;110;120;610;420;";
  control_->CutInitSys(adctl::kHostIdentifier, (folder_ / "CutConfig.ini").string(), "desc",
                       points, "", "");
  EXPECT_TRUE(Child<QPushButton>("accept")->isVisibleTo(window_));
  EXPECT_EQ(Child<QLabel>("line")->text().toStdString(), "desc");

  Child<QCheckBox>("option")->click();
  Child<QPushButton>("accept")->click();
  control_->StartCutCheckToFile("", "", "", "", "");
  Child<QPushButton>("cancel")->click();
  EXPECT_EQ(sink_.events,
            (std::vector<std::string>{
                "4 1", "13 desc|" + points,
                // The points on the maximum-zoom image, after their bounding box.
                "10 cap|1020;1040;1020;640;1020;1020;1040;2020;1640;|" +
                    (folder_ / "clips/cut.bmp").string() + "|AUTOOUT AUTOOPEN",
                "12"}));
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
