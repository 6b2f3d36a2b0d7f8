// The stand-in as its own process: port file, data folder, switching a path's behaviour
// through its control requests, and its end.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "common/pack_reader.h"
#include "platform/win/tests/child_processes.h"
#include "service/loopback_swarm.h"
#include "tests/support/test_folder.h"

namespace {

using kxw::test::ReadFile;

struct Reply {
  long status = 0;
  std::string body;
};

size_t Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

Reply Get(const std::string& url, const char* range = nullptr) {
  Reply reply;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  if (range) curl_easy_setopt(curl, CURLOPT_RANGE, range);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  if (curl_easy_perform(curl) == CURLE_OK)
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_cleanup(curl);
  return reply;
}

TEST(StandInTest, ServesItsDataFolderAndSwitchesBehaviourOnRequest) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data" / "pages");
  kxw::test::WriteFile(folder / "data" / "pages" / "a.htm", "<html>a</html>");
  const std::string portFile = (folder / "port").string();
  kxw::test::ChildProcesses processes;
  const pid_t pid = processes.Start((kxw::test::StageDir() / "System" / "standin").string(),
                                    {"--port", "0", "--data", (folder / "data").string(),
                                     "--port-file", portFile});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return !ReadFile(portFile).empty(); }));
  const std::string base = "http://127.0.0.1:" + std::to_string(std::stoi(ReadFile(portFile)));

  EXPECT_EQ(Get(base + "/__standin/ping").body, "ok\n");
  EXPECT_EQ(Get(base + "/pages/a.htm").body, "<html>a</html>");
  EXPECT_EQ(Get(base + "/__standin/behaviour?path=/pages/a.htm&mode=error").status, 200);
  EXPECT_EQ(Get(base + "/pages/a.htm").status, 500);
  EXPECT_EQ(Get(base + "/__standin/behaviour?path=/pages/a.htm&mode=refused").status, 200);
  EXPECT_EQ(Get(base + "/pages/a.htm").status, 0);
  EXPECT_EQ(Get(base + "/__standin/behaviour?path=/pages/a.htm&mode=bogus").status, 400);
  EXPECT_EQ(Get(base + "/__standin/behaviour?path=/__standin/ping&mode=error").status, 400);
  EXPECT_EQ(Get(base + "/__standin/behaviour?path=/pages/a.htm&mode=good").status, 200);
  EXPECT_EQ(Get(base + "/pages/a.htm").status, 200);
  EXPECT_EQ(Get(base + "/__standin/requests").body,
            "/pages/a.htm\n/pages/a.htm\n/pages/a.htm\n/pages/a.htm\n");

  kill(pid, SIGTERM);
  EXPECT_TRUE(kxw::test::ExitedWith(processes.Wait(pid), 0));
}

TEST(StandInTest, ServesGuidesAndPacksByRangeAndSlowly) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data" / "issues");
  kxw::test::WriteFile(folder / "data" / "issues" / "a.KXG", "KXWDownFileType##**u##**##**t##**1");
  kxw::test::WriteFile(folder / "data" / "issues" / "a.KXW", std::string(4096, 'p') + "end");
  const std::string portFile = (folder / "port").string();
  kxw::test::ChildProcesses processes;
  const pid_t pid = processes.Start((kxw::test::StageDir() / "System" / "standin").string(),
                                    {"--port", "0", "--data", (folder / "data").string(),
                                     "--port-file", portFile});
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return !ReadFile(portFile).empty(); }));
  const std::string base = "http://127.0.0.1:" + std::to_string(std::stoi(ReadFile(portFile)));
  EXPECT_EQ(Get(base + "/issues/a.KXG").body, "KXWDownFileType##**u##**##**t##**1");
  EXPECT_EQ(Get(base + "/__standin/throttle?bps=2048").status, 200);
  const Reply tail = Get(base + "/issues/a.KXW", "4096-");
  EXPECT_EQ(tail.status, 206);
  EXPECT_EQ(tail.body, "end");
  EXPECT_EQ(Get(base + "/issues/a.KXW").body.size(), 4099u);
  EXPECT_EQ(Get(base + "/__standin/throttle?bps=x").status, 400);
  EXPECT_EQ(Get(base + "/__standin/throttle?bps=0").status, 200);
  kill(pid, SIGTERM);
  EXPECT_TRUE(kxw::test::ExitedWith(processes.Wait(pid), 0));
}

// A demonstration run: the newspaper channel lists today's announced issues, the watcher's
// guide of each is the listed one, and the pack behind it opens with readable DjVu pages.
TEST(StandInTest, WritesSampleIssuesIntoAnEmptyDataFolder) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data");
  const std::string portFile = (folder / "port").string();
  kxw::test::ChildProcesses processes;
  const pid_t pid = processes.Start((kxw::test::StageDir() / "System" / "standin").string(),
                                    {"--port", "0", "--data", (folder / "data").string(),
                                     "--port-file", portFile, "--samples"});
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return !ReadFile(portFile).empty(); }));
  const std::string base = "http://127.0.0.1:" + std::to_string(std::stoi(ReadFile(portFile)));

  const std::string channel = Get(base + "/portal/channel1.htm").body;
  const std::string link = "<a href=\"/guides/";
  std::vector<std::string> keys;
  for (std::size_t at = channel.find(link); at != std::string::npos; at = channel.find(link, at)) {
    at += link.size();
    keys.push_back(channel.substr(at, channel.find(".KXG\"", at) - at));
  }
  ASSERT_EQ(keys.size(), 2u) << channel;
  EXPECT_NE(channel.find("南方晨报"), std::string::npos);
  EXPECT_NE(channel.find("北方周刊"), std::string::npos);

  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    const std::string guide = Get(base + "/guides/" + key + ".KXG").body;
    EXPECT_EQ(Get(base + "/portal/guides/" + key + ".KXG").body, guide);
    const std::string packUrl = base + "/issues/" + key + ".KXW";
    ASSERT_EQ(guide.rfind("KXWDownFileType##**" + packUrl + "##**", 0), 0u) << guide;
    const Reply pack = Get(packUrl);
    ASSERT_EQ(pack.status, 200);
    const std::string copy = (folder / (key + ".KXW")).string();
    kxw::test::WriteFile(copy, pack.body);
    const auto reader = kxw::PackReader::Open(copy);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->header().documentType, kxw::kDjvuInPack);
    EXPECT_EQ(reader->header().totalLength, static_cast<std::int32_t>(pack.body.size()));
    ASSERT_EQ(reader->header().pageCount, 2);
    for (std::size_t page = 0; page < 2; ++page) {
      const auto bytes = reader->ReadPage(page);
      ASSERT_TRUE(bytes);
      ASSERT_GT(bytes->size(), 1000u);
      const std::string head(bytes->begin(), bytes->begin() + 16);
      EXPECT_EQ(head.substr(0, 8), "AT&TFORM");
      EXPECT_EQ(head.substr(12, 4), "DJVU");
    }
  }
  kill(pid, SIGTERM);
  EXPECT_TRUE(kxw::test::ExitedWith(processes.Wait(pid), 0));
}

TEST(StandInTest, SeedsTorrentsOfItsDataFolderAndNamesTheSeedAsTracker) {
  kxw::test::TempFolder folder;
  std::filesystem::create_directories(folder / "data" / "bt");
  kxw::test::WriteFile(folder / "data" / "bt" / "a.pdf", std::string(40000, 'a'));
  const std::string portFile = (folder / "port").string();
  kxw::test::ChildProcesses processes;
  const pid_t pid = processes.Start((kxw::test::StageDir() / "System" / "standin").string(),
                                    {"--port", "0", "--data", (folder / "data").string(),
                                     "--port-file", portFile});
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return !ReadFile(portFile).empty(); }));
  const std::string base = "http://127.0.0.1:" + std::to_string(std::stoi(ReadFile(portFile)));
  // No seed yet: the tracker names no peer.
  EXPECT_EQ(Get(base + "/announce?info_hash=x").body.find("127.0.0.1"), std::string::npos);
  for (const char* bad : {"file=/bt/none.pdf&torrent=/bt/a.KXT", "file=/bt/a.pdf&torrent=",
                          "file=/../port&torrent=/bt/a.KXT", "file=/bt/a.pdf&torrent=/../a.KXT",
                          "file=/bt/a.pdf&torrent=/bt/a.KXT&piece=8192",
                          "file=/bt/a.pdf&torrent=/bt/a.KXT&piece=24576",
                          "file=/bt/a.pdf&torrent=/bt/a.KXT&piece=x"})
    EXPECT_EQ(Get(base + "/__standin/seed?" + bad).status, 400) << bad;
  const Reply seeded = Get(base + "/__standin/seed?file=/bt/a.pdf&torrent=/bt/t/a.KXT");
  EXPECT_EQ(seeded.status, 200);
  ASSERT_TRUE(std::filesystem::exists(folder / "data" / "bt" / "t" / "a.KXT"));
  EXPECT_EQ(seeded.body, kxw::service::InfoHash(folder / "data" / "bt" / "t" / "a.KXT") + "\n");
  EXPECT_EQ(Get(base + "/bt/t/a.KXT").body, ReadFile(folder / "data" / "bt" / "t" / "a.KXT"));
  EXPECT_NE(Get(base + "/announce?info_hash=x").body.find("peers"), std::string::npos);
  // Larger pieces: another torrent of the same file.
  const Reply large = Get(base + "/__standin/seed?file=/bt/a.pdf&torrent=/bt/b.KXT&piece=32768");
  EXPECT_EQ(large.status, 200);
  EXPECT_NE(large.body, seeded.body);
  kill(pid, SIGTERM);
  EXPECT_TRUE(kxw::test::ExitedWith(processes.Wait(pid), 0));
}

TEST(StandInTest, RefusesABadCommandLine) {
  kxw::test::ChildProcesses processes;
  const std::string program = (kxw::test::StageDir() / "System" / "standin").string();
  EXPECT_TRUE(kxw::test::ExitedWith(processes.Wait(processes.Start(program, {"--port", "x"})), 2));
  EXPECT_TRUE(kxw::test::ExitedWith(
      processes.Wait(processes.Start(program, {"--port", "0", "--data", "/no/such/folder"})), 1));
}

}  // namespace
