// The links panel of channel 2 with the real channel page area and browser offscreen, against
// the stand-in's links list and save on 127.0.0.1: the round trip, the limit of 100 links,
// a save that fails and is tried again, and the edit panel's refusals.
#include "client/links/links_panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "client/links/portal_links.h"
#include "client/portal/channel_pages.h"
#include "client/portal/tests/quiet_page_hooks.h"
#include "common/codepage.h"
#include "platform/web/web_view.h"
#include "platform/win/message_box.h"
#include "service/links_routes.h"
#include "service/portal_routes.h"
#include "tests/support/message_answerer.h"
#include "tests/support/peak_memory.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

using harrowen::ChannelPages;
using harrowen::LinksPanel;
using kxw::service::Behaviour;
using kxw::service::kLinksListPath;
using kxw::service::kLinksSavePath;
using kxw::test::ReadFile;
using kxw::test::RunUntil;
using kxw::test::WriteFile;

constexpr char kBlock[] = "add1=11&add2=22&add3=33&usid=U7&r1=&r2=&r3=";

class LinksPanelTest : public ::testing::Test {
 protected:
  LinksPanelTest() {
    kxw::service::RegisterPortalRoutes(server_);
    kxw::service::RegisterLinksRoutes(server_);
    std::filesystem::create_directory(folder_ / "default");
    ChannelPages::Hooks pageHooks =
        harrowen::test::QuietPageHooks([] { return std::string(kBlock); });
    const std::string host = server_.Url("");
    pages_ = std::make_unique<ChannelPages>(std::array<std::string, 4>{host, host, host, host},
                                            pageHooks, &window_);
    MakePanel();
    pages_->resize(600, 400);
    window_.show();
  }

  // A new panel over the same file and service, as after a restart of the program.
  void MakePanel() {
    delete links_;
    LinksPanel::Hooks hooks;
    hooks.linksFile = LinksFile();
    hooks.saveAddress = [this] { return server_.Url(kLinksSavePath) + "?" + kBlock; };
    links_ = new LinksPanel(&panel24_, hooks);
    harrowen::ConnectLinksPanel(*pages_, *links_);
  }
  std::string LinksFile() const { return (folder_ / "default" / "zdypanel.dat").string(); }
  // Channel 2 opened, its fetch (and a pending save) ended.
  void OpenChannel2() {
    pages_->OpenChannel(2, server_.Url(kLinksListPath));
    EXPECT_TRUE(RunUntil([&] { return !links_->Busy(); }));
  }
  // << 完成, its post ended.
  void Finish() {
    links_->suiButton12->click();
    EXPECT_TRUE(RunUntil([&] { return !links_->Busy(); }));
  }
  // The channel browser shows the stand-in's page `path`.
  bool PageShown(const std::string& path) const {
    return pages_->PageState() == ChannelPages::State::kShown &&
           pages_->Browser().url().path().toStdString() == path;
  }
  std::vector<std::string> Targets(const std::string& path) const {
    std::vector<std::string> targets;
    for (const auto& request : server_.Requests())
      if (request.Path() == path) targets.push_back(request.method + " " + request.target);
    return targets;
  }
  // The bodies of the requests for `path`, in their order.
  std::vector<std::string> Bodies(const std::string& path) const {
    std::vector<std::string> bodies;
    for (const auto& request : server_.Requests())
      if (request.Path() == path) bodies.push_back(request.body);
    return bodies;
  }
  std::vector<std::string> MenuCaptions() const {
    std::vector<std::string> captions;
    for (QAction* item : links_->suiPopupMenu3->actions())
      captions.push_back(item->text().toStdString());
    return captions;
  }
  void Add(const std::string& name, const std::string& address) {
    links_->suiEdit1->setText(QString::fromStdString(name));
    links_->suiEdit2->setText(QString::fromStdString(address));
    links_->suiButton8->click();
  }
  std::string Entry(const std::string& name, const std::string& path) const {
    return name + " 链接:" + server_.Url(path);
  }

  kxw::test::HttpServer server_;
  kxw::test::TempFolder folder_;
  QWidget window_;
  QWidget panel24_;
  std::unique_ptr<ChannelPages> pages_;
  LinksPanel* links_ = nullptr;  // a child of panel24_
};

TEST_F(LinksPanelTest, ListComesFromTheServiceAndAnEditGoesBackToIt) {
  OpenChannel2();
  ASSERT_TRUE(RunUntil([&] { return PageShown("/portal/tab3.htm"); }));
  const std::string first =
      Entry("今日报纸", "/portal/tab3.htm") + ";" + Entry("全国报纸", "/portal/tab4.htm") + ";\r\n";
  EXPECT_EQ(ReadFile(LinksFile()), kxw::ToGbk(first));
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"今日报纸", "全国报纸"}));
  EXPECT_EQ(links_->suiPopupMenu3->actions()[1]->toolTip().toStdString(),
            server_.Url("/portal/tab4.htm"));
  EXPECT_EQ(Targets(kLinksListPath),
            std::vector<std::string>{std::string("GET /portal/links.htm?") + kBlock});
  EXPECT_EQ(panel24_.height(), harrowen::kLinksPanelCollapsed);

  links_->suiButton7->click();
  EXPECT_EQ(panel24_.height(), harrowen::kLinksPanelOpen);
  // In the portal's channel area (the window's 311 pixels less the strip) both edits keep
  // room to type in, and an added link leaves them empty for the next one.
  panel24_.resize(311 - 35, panel24_.height());
  panel24_.show();
  for (const QWidget* edit : {links_->suiEdit1, links_->suiEdit2}) EXPECT_GE(edit->width(), 120);
  Add("新华 报", server_.Url("/portal/tab1.htm"));
  EXPECT_TRUE(links_->suiEdit1->text().isEmpty() && links_->suiEdit2->text().isEmpty());
  links_->suiCheckListBox1->setCurrentRow(2);
  if (const char* keep = std::getenv("KXW_KEEP_SCREENSHOTS")) {
    panel24_.resize(600, panel24_.height());
    panel24_.grab().save(QString(keep) + "/links_panel_open.png");
  }
  links_->suiButton10->click();  // 设为默认: the third entry goes first
  Finish();                      // << 完成
  EXPECT_EQ(panel24_.height(), harrowen::kLinksPanelCollapsed);
  EXPECT_FALSE(links_->SavePending());
  const std::string saved = Entry("新华 报", "/portal/tab1.htm") + ";" + first;
  EXPECT_EQ(ReadFile(LinksFile()), kxw::ToGbk(saved));
  ASSERT_EQ(Targets(kLinksSavePath).size(), 1u);
  EXPECT_EQ(Targets(kLinksSavePath)[0], std::string("POST /portal/savelinks.asp?") + kBlock);
  EXPECT_EQ(Bodies(kLinksSavePath), std::vector<std::string>{kxw::ToGbk(saved)});
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"新华 报", "今日报纸", "全国报纸"}));

  // Without the local file, the next opening takes the saved list from the service and opens
  // the new first link.
  std::filesystem::remove(LinksFile());
  OpenChannel2();
  ASSERT_TRUE(RunUntil([&] { return PageShown("/portal/tab1.htm"); }));
  EXPECT_EQ(ReadFile(LinksFile()), kxw::ToGbk(saved));
  EXPECT_EQ(links_->LinkCount(), 3);

  // A chosen menu item opens its link as it is.
  links_->suiPopupMenu3->actions()[2]->trigger();
  ASSERT_TRUE(RunUntil([&] { return PageShown("/portal/tab4.htm"); }));
  EXPECT_TRUE(pages_->Browser().url().query().isEmpty());
}

TEST_F(LinksPanelTest, FailedSaveKeepsTheEditAndIsTriedAgain) {
  const struct {
    const char* what;
    std::function<void()> fail, mend;
    bool restart;        // the edit is in the file and outlives a restart
    QStringList traced;  // what the trace says of the failure
  } cases[] = {
      {"the service refuses the save",
       [this] { server_.SetBehaviour(kLinksSavePath, Behaviour::kErrorPage); },
       [this] { server_.SetBehaviour(kLinksSavePath, Behaviour::kGood); },
       true,
       {"was not saved to", kLinksSavePath, "HTTP status 500"}},
      {"the links file cannot be written",
       [this] { std::filesystem::remove_all(folder_ / "default"); },
       [this] { std::filesystem::create_directory(folder_ / "default"); },
       false,
       {"were not written to", "zdypanel.dat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kxw::test::TraceRecorder trace("harrowen.links");
    const size_t gets = Targets(kLinksListPath).size();
    OpenChannel2();
    ASSERT_TRUE(RunUntil([&] { return links_->LinkCount() > 0; }));
    const std::vector<std::string> before = links_->ListEntries();
    c.fail();
    links_->suiButton7->click();
    Add("光明", server_.Url("/portal/tab2.htm"));
    Finish();
    EXPECT_TRUE(links_->SavePending());
    std::vector<std::string> edited = before;
    edited.push_back(Entry("光明", "/portal/tab2.htm"));
    EXPECT_EQ(links_->ListEntries(), edited);
    EXPECT_EQ(links_->LinkCount(), 3);
    EXPECT_TRUE(trace.Has(c.traced));
    if (c.restart) MakePanel();

    // Opening the channel again tries the save first and, while it fails, fetches nothing
    // over the edit.
    OpenChannel2();
    EXPECT_TRUE(links_->SavePending());
    EXPECT_EQ(Targets(kLinksListPath).size(), gets + 1);
    EXPECT_EQ(links_->ListEntries(), edited);

    c.mend();
    OpenChannel2();
    EXPECT_FALSE(links_->SavePending());
    EXPECT_EQ(Targets(kLinksListPath).size(), gets + 2);
    EXPECT_EQ(links_->ListEntries(), edited);  // as the service now has it
    EXPECT_EQ(ReadFile(LinksFile()), kxw::ToGbk(harrowen::LinksText(edited)));
    ASSERT_TRUE(RunUntil([&] { return PageShown("/portal/tab3.htm"); }));

    // Back to the first list for the next case.
    links_->suiButton7->click();
    links_->suiCheckListBox1->setCurrentRow(2);
    links_->suiButton9->click();  // 删除
    Finish();
    ASSERT_FALSE(links_->SavePending());
    EXPECT_EQ(links_->ListEntries(), before);
  }
}

TEST_F(LinksPanelTest, EditPanelRefusesNamesAndAddressesHoldingTheSeparators) {
  std::vector<std::string> messages;
  win::test::SetMessageAnswerer([&](const win::Message& m) {
    messages.push_back(m.text);
    return win::MessageAnswer::kOk;
  });
  links_->suiButton7->click();
  const struct {
    std::string name, address;
    bool added;
  } cases[] = {
      {"人民日报", "http://h/a", true}, {"a;b", "http://h/a", false},
      {"a", "http://h/a;b", false},     {"a 链接:b", "http://h/a", false},
      {"a", "http://h/ 链接:b", false}, {"a\nb", "http://h/a", false},
      {" ", "http://h/a", false},
  };
  int count = 0;
  for (const auto& c : cases) {
    messages.clear();
    Add(c.name, c.address);
    count += c.added;
    ASSERT_EQ(links_->suiCheckListBox1->count(), count) << c.name;
    EXPECT_EQ(messages.size(), c.added ? 0u : 1u) << c.name;
    if (!c.added) {
      EXPECT_EQ(messages[0], harrowen::kLinkRefused);
    }
  }
  EXPECT_EQ(links_->ListEntries()[0], "人民日报 链接:http://h/a");
  win::test::SetMessageAnswerer({});
}

// A links list that never comes, or comes with 1 GiB, leaves the event loop free and the local
// file as it was; the huge one is cut at its limit.
TEST_F(LinksPanelTest, ASilentOrFloodingServiceLeavesTheEventLoopFreeAndTheFileAsItWas) {
  const std::string text = "a 链接:" + server_.Url("/portal/tab0.htm") + ";";
  WriteFile(LinksFile(), kxw::ToGbk(text));
  server_.SetSlowDelay(std::chrono::minutes(5));
  for (const Behaviour behaviour : {Behaviour::kHuge, Behaviour::kSlow}) {
    SCOPED_TRACE(int(behaviour));
    server_.SetBehaviour(kLinksListPath, behaviour);
    const size_t before = Targets(kLinksListPath).size();
    kxw::test::ResetPeakMemory();
    const double memoryBefore = kxw::test::PeakMemoryMiB();
    const kxw::test::StallRun run = kxw::test::RunMeasuringStalls(
        [&] { pages_->OpenChannel(2, server_.Url(kLinksListPath)); },
        [&] {
          return behaviour == Behaviour::kSlow ? Targets(kLinksListPath).size() > before
                                               : !links_->Busy();
        });
    EXPECT_TRUE(run.done);
    EXPECT_LT(run.longestStallMs, 1000);  // only tells a turning loop from a held one
    EXPECT_EQ(links_->Busy(), behaviour == Behaviour::kSlow);
    EXPECT_LT(kxw::test::PeakMemoryMiB() - memoryBefore, 256);
    EXPECT_EQ(ReadFile(LinksFile()), kxw::ToGbk(text));
  }
  // A later opening ends the fetch that never came.
  server_.SetBehaviour(kLinksListPath, Behaviour::kRefused);
  OpenChannel2();
  EXPECT_EQ(links_->LinkCount(), 1);
}

TEST_F(LinksPanelTest, UnreachableServiceLeavesTheLocalFileWhichLoadsAtMostAHundredLinks) {
  std::string text = "a 链接:" + server_.Url("/portal/tab0.htm") + "; ;b 链接:y;";
  for (int i = 0; i < 118; ++i) text += "n" + std::to_string(i) + " 链接:z;";
  WriteFile(LinksFile(), kxw::ToGbk(text));
  server_.SetBehaviour(kLinksListPath, Behaviour::kRefused);
  kxw::test::TraceRecorder trace("harrowen.links");
  OpenChannel2();
  EXPECT_TRUE(trace.Has({"the links list from", kLinksListPath, "was not fetched"}));
  EXPECT_EQ(ReadFile(LinksFile()), kxw::ToGbk(text));
  EXPECT_EQ(links_->LinkCount(), 100);
  EXPECT_EQ(links_->suiPopupMenu3->actions().size(), 100);
  EXPECT_EQ(links_->suiCheckListBox1->count(), 100);
  EXPECT_EQ(MenuCaptions()[1], "b");
  ASSERT_TRUE(RunUntil([&] { return PageShown("/portal/tab0.htm"); }));

  // A missing file: nothing is loaded and no page opens.
  std::filesystem::remove(LinksFile());
  links_->LoadLinks(LinksFile());
  EXPECT_EQ(links_->LinkCount(), 0);
  EXPECT_TRUE(links_->suiPopupMenu3->actions().isEmpty());
}

}  // namespace
