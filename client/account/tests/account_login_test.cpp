// An account login against the stand-in's account check: linepar.dat is rewritten, the next
// channel request carries the new block, and the password file is 0600; a refused login logs
// off with the system's message.
#include "client/account/long_form.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "client/account/account_state.h"
#include "client/account/mang_user.h"
#include "client/portal/channel_pages.h"
#include "client/portal/tests/quiet_page_hooks.h"
#include "common/profile.h"
#include "platform/win/message_box.h"
#include "service/channel_routes.h"
#include "tests/support/message_answerer.h"
#include "tests/support/peak_memory.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

using kxw::test::ReadFile;

class AccountLoginTest : public ::testing::Test {
 protected:
  AccountLoginTest() {
    portal_ = kxw::service::RegisterChannelRoutes(server_);
    std::filesystem::create_directories(folder_ / "default");
    const std::string longurl = (folder_ / "default" / "longurl.dat").string();
    EXPECT_TRUE(kxw::WriteProfileString(longurl, "long", "long",
                                        server_.Url(kxw::service::kAccountCheckPath)));
    EXPECT_TRUE(kxw::WriteProfileString(longurl, "long", "mangpage",
                                        server_.Url(kxw::service::kAccountPagePath)));
    // The block as the portal start-up builds, writes and hands it over.
    const std::string block = "add1=a1&add2=a2&add3=a3&usid=U1&r1=&r2=&r3=";
    kxw::test::WriteFile(folder_ / "default" / "linepar.dat", block);
    account_.AdoptBlock(block, "U1");
    win::test::SetMessageAnswerer([this](const win::Message& m) {
      messages_.push_back(m.text);
      return win::MessageAnswer::kOk;
    });
  }
  ~AccountLoginTest() override { win::test::SetMessageAnswerer(nullptr); }

  // The start-up check, to its end.
  static void CheckAtStart(harrowen::TLongForm& form, harrowen::AccountState& account,
                           const std::string& query, const std::string& suffix,
                           const std::string& installDir) {
    bool done = false;
    harrowen::CheckAccountAtStart(form, account, query, suffix, installDir, [&] { done = true; });
    EXPECT_TRUE(kxw::test::RunUntil([&] { return done; }));
  }
  // The login button, to the end of its check.
  static void PressLogin(harrowen::TLongForm& form) {
    form.suiImageButton3Click();
    EXPECT_TRUE(kxw::test::RunUntil([&] { return !form.Checking(); }));
  }

  kxw::test::HttpServer server_;
  std::shared_ptr<kxw::service::PortalState> portal_;
  kxw::test::TempFolder folder_;
  int reloads_ = 0;
  harrowen::AccountState account_{
      folder_.path().string(),
      {[](const std::string&) {}, [](const std::string&) {}, [this] { ++reloads_; }}};
  harrowen::TMangUser mangUser_;
  std::vector<std::string> messages_;
};

TEST_F(AccountLoginTest, LoginRewritesTheBlockForTheNextChannelRequest) {
  harrowen::TLongForm form(account_, mangUser_);
  {
    // A start without a kept account is the normal state, not a failure.
    kxw::test::TraceRecorder trace("harrowen.account");
    CheckAtStart(form, account_, "cltd=U1&zcm=C1", "&cltd=U1&zcm=C1", folder_.path().string());
    EXPECT_FALSE(trace.Has("account check"));
  }
  EXPECT_TRUE(account_.AccountFields()[0].empty());  // nothing stored yet

  form.AccountBox().setEditText(QStringLiteral("read er"));  // blanks are dropped
  form.PasswordEdit().setText(QStringLiteral("reading"));
  PressLogin(form);
  EXPECT_TRUE(messages_.empty());
  const std::string linePar = ReadFile(folder_ / "default" / "linepar.dat");
  EXPECT_EQ(linePar, "add1=a1&add2=a2&add3=a3&usid=U1&r1=2011000001&r2=TS2011&r3=reader");
  EXPECT_EQ(reloads_, 1);
  EXPECT_TRUE(mangUser_.isVisible());

  const std::string recolong = (folder_ / "default" / "recolong.dat").string();
  struct stat info {};
  ASSERT_EQ(stat(recolong.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(kxw::ReadProfileString(recolong, "long", "uspa", ""), "reading");

  // The next channel request carries the new block.
  harrowen::ChannelPages::Hooks hooks =
      harrowen::test::QuietPageHooks([this] { return account_.LinePar(); });
  const std::string host = server_.Url("");
  harrowen::ChannelPages pages({host, host, host, host}, hooks);
  pages.OpenChannel(1, server_.Url("/portal/channel1.htm"));
  ASSERT_TRUE(kxw::test::RunUntil(
      [&] { return pages.PageState() == harrowen::ChannelPages::State::kShown; }));
  std::string last;
  for (const auto& request : server_.Requests())
    if (request.Path() == "/portal/channel1.htm") last = request.target;
  EXPECT_EQ(last, "/portal/channel1.htm?" + linePar);

  // The stored account is valid at the next start.
  harrowen::AccountState next(folder_.path().string(),
                              {[](const std::string&) {}, [](const std::string&) {}, [] {}});
  harrowen::TMangUser otherMang;
  harrowen::TLongForm again(next, otherMang);
  CheckAtStart(again, next, "", "", folder_.path().string());
  EXPECT_EQ(next.AccountFields()[2], "reader");
}

TEST_F(AccountLoginTest, RefusedLoginLogsOffAndKeepsNoPasswordWhenNotTicked) {
  harrowen::TLongForm form(account_, mangUser_);
  form.LoadAccountFiles("", "", folder_.path().string());
  form.AccountBox().setEditText(QStringLiteral("reader"));
  form.PasswordEdit().setText(QStringLiteral("wrong"));
  form.KeepPassword().setChecked(false);  // saved at once, without the password
  PressLogin(form);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "抱歉，用户名和密码验证不通过，请重新登录！");
  EXPECT_EQ(reloads_, 1);
  EXPECT_FALSE(mangUser_.isVisible());
  EXPECT_EQ(ReadFile(folder_ / "default" / "linepar.dat"),
            "add1=a1&add2=a2&add3=a3&usid=U1&r1=&r2=&r3=");
  const std::string recolong = (folder_ / "default" / "recolong.dat").string();
  EXPECT_EQ(kxw::ReadProfileString(recolong, "long", "uspa", "none"), "");
  EXPECT_EQ(kxw::ReadProfileString(recolong, "long", "usid", ""), "reader");

  form.N3Click();  // 清除该条目
  EXPECT_EQ(kxw::ReadProfileString(recolong, "long", "usid", "none"), "");
  EXPECT_TRUE(form.PasswordEdit().text().isEmpty());
}

// A check that never answers, or answers with 1 GiB, leaves the event loop free; the huge reply
// is cut at its limit and counts as no account.
TEST_F(AccountLoginTest, ASilentOrFloodingCheckLeavesTheEventLoopFree) {
  using kxw::service::Behaviour;
  server_.SetSlowDelay(std::chrono::minutes(5));
  const auto checks = [this] {
    size_t count = 0;
    for (const auto& request : server_.Requests())
      count += request.Path() == kxw::service::kAccountCheckPath;
    return count;
  };
  for (const Behaviour behaviour : {Behaviour::kHuge, Behaviour::kSlow}) {
    SCOPED_TRACE(int(behaviour));
    server_.SetBehaviour(kxw::service::kAccountCheckPath, behaviour);
    harrowen::TLongForm form(account_, mangUser_);
    bool done = false;
    const size_t before = checks();
    kxw::test::ResetPeakMemory();
    const double memoryBefore = kxw::test::PeakMemoryMiB();
    const kxw::test::StallRun run = kxw::test::RunMeasuringStalls(
        [&] {
          harrowen::CheckAccountAtStart(form, account_, "", "", folder_.path().string(),
                                        [&] { done = true; });
        },
        [&] { return behaviour == Behaviour::kSlow ? checks() > before : done; });
    EXPECT_TRUE(run.done);
    EXPECT_LT(run.longestStallMs, 1000);  // only tells a turning loop from a held one
    EXPECT_EQ(form.Checking(), behaviour == Behaviour::kSlow);
    EXPECT_LT(kxw::test::PeakMemoryMiB() - memoryBefore, 256);
    EXPECT_TRUE(account_.AccountFields()[0].empty());
  }
}

}  // namespace
