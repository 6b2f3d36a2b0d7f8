// The query block, the account check's request and reply test, and the account files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "client/account/account_check.h"
#include "client/account/account_files.h"
#include "client/account/account_state.h"
#include "client/account/query_block.h"
#include "common/profile.h"
#include "service/http_server.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;

// The blocks as the portal start-up builds them, with data.mdb and without.
TEST(QueryBlockTest, TheAccountPartIsRebuiltEncoded) {
  const std::string block = "add1=%B1%B1%BE%A9&add2=a%26b%3Dc&add3=x%20y&usid=NotID12&r1=&r2=&r3=";
  EXPECT_EQ(harrowen::RebuildQueryBlock("&usid=NotID12&r1=&r2=&r3=", "1", "2", "3"),
            "&usid=NotID12&r1=1&r2=2&r3=3");
  EXPECT_EQ(harrowen::RebuildQueryBlock(block, "R#1", "R2", "读者"),
            "add1=%B1%B1%BE%A9&add2=a%26b%3Dc&add3=x%20y&usid=NotID12&r1=R%231&r2=R2"
            "&r3=%B6%C1%D5%DF");
}

TEST(AccountCheckTest, ReplyValidity) {
  const struct {
    std::string reply;
    bool valid;
  } cases[] = {
      {"0123456789#_#b#_#c", true},                      // "#_#" at character 11
      {"012345678#_#b#_#c", false},                      // at character 10
      {"一二三四五六七八九十#_#b", true},                // characters, not bytes
      {"0123456789abc", false},                          // no separator
      {"0123456789#_#" + std::string(986, 'x'), true},   // 999 characters
      {"0123456789#_#" + std::string(987, 'x'), false},  // 1000 characters
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(harrowen::IsValidAccountReply(c.reply), c.valid) << c.reply;
}

// A check that fails or is answered with a reply not accepted hands over no reply and is
// traced with its cause and the address, never with the password of the query. The refusal of
// a check that names no account (every start before the first account login) is no failure.
TEST(AccountCheckTest, FailedChecksAreTracedWithoutThePassword) {
  kxw::test::HttpServer server;
  server.AddBody("/check.asp", "too short#_#b");
  server.AddBody("/nobody.asp", "NotFindUser");
  server.AddBody("/down.asp", "0123456789#_#b");
  server.SetBehaviour("/down.asp", kxw::service::Behaviour::kErrorPage);
  const struct {
    const char* path;
    bool namesAccount;
    const char* traced;  // null: nothing
  } cases[] = {{"/down.asp", true, "HTTP status 500"},
               {"/down.asp", false, "HTTP status 500"},
               {"/check.asp", true, "was not accepted"},
               {"/nobody.asp", false, nullptr}};
  for (const auto& c : cases) {
    kxw::test::TraceRecorder trace("harrowen.account");
    std::optional<std::string> reply;
    const harrowen::ServiceCall call = harrowen::CheckAccountOnline(
        harrowen::AccountCheckRequest(server.Url(c.path), c.namesAccount ? "reader" : "", "secret",
                                      ""),
        c.namesAccount, [&](const std::string& answer) { reply = answer; });
    ASSERT_TRUE(kxw::test::RunUntil([&] { return reply.has_value(); })) << c.path;
    EXPECT_EQ(*reply, "") << c.path;
    if (c.traced)
      EXPECT_TRUE(trace.Has({c.traced, QString::fromStdString(server.Url(c.path))})) << c.path;
    else
      EXPECT_FALSE(trace.Has("account check")) << c.path;
    EXPECT_FALSE(trace.Has("secret")) << c.path;
  }
}

TEST(AccountCheckTest, RequestWithoutBlanksAndEncoded) {
  EXPECT_EQ(
      harrowen::AccountCheckRequest("http://h/check.asp", " my name ", "p a&s", "&cltd=U&zcm=C"),
      "http://h/check.asp?id=myname&pas=pa%26s&cltd=U&zcm=C");
}

TEST(AccountFilesTest, PasswordKeptOnlyWhenTickedInAFileOnlyTheUserReads) {
  TempFolder folder;
  const std::string path = (folder / "recolong.dat").string();
  for (const bool keep : {true, false}) {
    EXPECT_TRUE(harrowen::SaveRecoLong(path, {"reader", "secret", true, keep}));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const harrowen::RecoLong read = harrowen::ReadRecoLong(path);
    EXPECT_EQ(read.name, "reader");
    EXPECT_EQ(read.password, keep ? "secret" : "");
    EXPECT_EQ(kxw::ReadProfileString(path, "long", "apas", ""), keep ? "1" : "0");
  }
}

TEST(AccountStateTest, LogOffRewritesTheBlockAndKeepsLaterFields) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "default");
  std::string caption;
  int reloads = 0;
  harrowen::AccountState state(
      folder.path().string(),
      {[&](const std::string& c) { caption = c; }, [](const std::string&) {}, [&] { ++reloads; }});
  state.AdoptBlock("add1=a1&add2=a2&add3=a3&usid=U&r1=&r2=&r3=", "U");  // as the start-up made it
  std::string reply = "R1VALUE0001#_#R2#_#读者";
  for (int i = 3; i < 72; ++i) reply += "#_#f" + std::to_string(i);
  state.ApplyAccountReply(reply);
  EXPECT_EQ(caption, "欢迎使用Tessaly--读者");
  EXPECT_EQ(state.AccountFields()[71], "f71");
  EXPECT_EQ(ReadFile(folder / "default" / "linepar.dat"), state.LinePar());
  EXPECT_NE(state.LinePar().find("&r1=R1VALUE0001&r2=R2&r3=%B6%C1%D5%DF"), std::string::npos);

  state.ClearAccountReply();
  EXPECT_EQ(caption, harrowen::kLoggedOffCaption);
  EXPECT_EQ(state.LinePar(), "add1=a1&add2=a2&add3=a3&usid=U&r1=&r2=&r3=");
  EXPECT_EQ(ReadFile(folder / "default" / "linepar.dat"), state.LinePar());
  EXPECT_EQ(state.AccountFields()[71], "f71");  // kept from the last reply that had it
  EXPECT_EQ(reloads, 2);

  state.UpdateWatchParam("W9");
  EXPECT_EQ(state.LinePar(), "add1=a1&add2=a2&add3=a3&usid=U&r1=W9&r2=&r3=");
  EXPECT_EQ(reloads, 2);
}

}  // namespace
