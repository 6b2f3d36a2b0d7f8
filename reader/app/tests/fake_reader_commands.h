// A reading view as the tool bar and the status strip see it, writing down every command
// and answering jumps as told; and a frame like the reader's with both bars hooked to it.
#pragma once

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "reader/app/bars_hookup.h"
#include "reader/app/reader_commands.h"
#include "reader/app/statu_ex.h"
#include "reader/app/tool_ex.h"
#include "reader/panels/tests/qt_test_support.h"
#include "tests/support/test_folder.h"

namespace pagrin::test {

class FakeReaderCommands : public ReaderCommands {
 public:
  void PreviousSpread() override { calls.push_back("previous"); }
  void NextSpread() override { calls.push_back("next"); }
  bool JumpToSpread(int index) override {
    calls.push_back("jump " + std::to_string(index));
    return !refused.count(index);
  }
  void StepZoomIn() override { calls.push_back("zoom in"); }
  void StepZoomOut() override { calls.push_back("zoom out"); }
  void StartClipping(ClipShape shape) override {
    calls.push_back(shape == ClipShape::kRectangle ? "clip rectangle" : "clip outline");
  }
  void SendClippingToPanel() override { calls.push_back("send clip"); }
  void OpenDocument(const std::string& path) override { calls.push_back("open " + path); }
  std::string DownloadFolder() const override { return {}; }
  const ReaderSettings& Settings() const override { return settings; }
  OpenIssue Issue() const override { return issue; }
  void SetZoomAnimation(const std::string& value) override { calls.push_back("BInZoon " + value); }
  void SettingsPanelOpen(bool open) override {
    calls.push_back(open ? "settings panel open" : "settings panel gone");
  }

  std::vector<std::string> calls;
  std::set<int> refused;  // spreads that have not arrived
  ReaderSettings settings;
  OpenIssue issue;
};

}  // namespace pagrin::test

namespace pagrin::test {

// The tool bar over a middle pane over the status strip, the bars connected to fake
// commands whose files lie in a private folder.
class BarsTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    ASSERT_EQ(com::RegisterLibrary(ADCTL_LIBRARY), com::S_OK);
    auto* rows = new QVBoxLayout(&frame_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    toolBar_ = new CToolEx(&frame_);
    strip_ = new CStatuEx(&frame_);
    rows->addWidget(toolBar_);
    rows->addWidget(new QWidget(&frame_), 1);
    rows->addWidget(strip_);
    toolBar_->SetTipsFile(TipsFile());
    commands_.settings.file = (folder_ / "SetRead.ini").string();
    commands_.settings.SetConfig = (folder_ / "SetConfig.ini").string();
    commands_.settings.StatuIni = (folder_ / "DispLine.dat").string();
    commands_.issue = {"晨报", "2011-02-13", "A01", "晨报##360##1.000000##0##0"};
    ConnectBars(*toolBar_, *strip_, &commands_);
  }
  std::string TipsFile() const { return (folder_ / "RunINI.Dat").string(); }

  kxw::test::TempFolder folder_;
  QWidget frame_;
  CToolEx* toolBar_ = nullptr;
  CStatuEx* strip_ = nullptr;
  FakeReaderCommands commands_;
};

}  // namespace pagrin::test
