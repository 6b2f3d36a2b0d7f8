// Harrowen's event loop while the service never answers, measured as the reader's stall
// benchmark does (a heartbeat timer of 1 ms on the main thread; the longest gap between its
// ticks is the longest time the loop could not answer): the pop-up poll, the start-up account
// check, the links list and the new-issue watcher's guide fetch, each through the client's own
// code against the stand-in on 127.0.0.1 whose every path waits ten minutes before answering,
// each alone and all four at once, triggered every 250 ms for 3 s. The reference is the same
// request through the blocking client on the main thread (with a 1 s time-out; the client's
// own time-out was 30 s, which is how long the window froze at every poll). Then the peak
// memory while the poll's reply is a 1 GiB body, cut at the text reply limit. The stall of
// an idle loop shows what the machine itself adds.
#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/account/account_check.h"
#include "client/links/file_transfer.h"
#include "client/links/links_panel.h"
#include "client/portal/popup_poll.h"
#include "client/watcher/issue_watcher.h"
#include "platform/http/http_client.h"
#include "service/channel_routes.h"
#include "service/http_server.h"
#include "service/links_routes.h"
#include "tests/support/peak_memory.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kxw::service::Behaviour;

constexpr int kTriggerMs = 250;
constexpr int kRunMs = 3000;
constexpr int kRuns = 3;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class Bench {
 public:
  Bench() {
    fs::create_directories(root_ / "install" / "default");
    fs::create_directories(root_ / "temp");
    // The request loop is running by the time of these requests (the login made it).
    harrowen::ServiceSettings();
  }

  // A new stand-in whose every path never answers: each run has its own, so that the
  // connections that earlier runs left waiting take none of its places.
  void NewService() {
    server_ = std::make_unique<kxw::service::HttpServer>();
    kxw::service::RegisterChannelRoutes(*server_);
    kxw::service::RegisterLinksRoutes(*server_);
    server_->AddBody("/g/new.KXG", "KXWDownFileType##**guide");
    server_->SetSlowDelay(std::chrono::minutes(10));
    server_->SetBehaviour("", Behaviour::kSlow);
  }
  ~Bench() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The longest stall while `trigger` runs every 250 ms for 3 s.
  double LongestStall(const std::function<void()>& trigger) {
    double longest = 0;
    Clock::time_point last = Clock::now();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      const Clock::time_point now = Clock::now();
      longest = std::max(longest, Milliseconds(now - last));
      last = now;
    });
    QTimer triggers;
    QObject::connect(&triggers, &QTimer::timeout, trigger);
    heartbeat.start(1);
    triggers.start(kTriggerMs);
    QTimer::singleShot(0, trigger);
    QEventLoop loop;
    QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
    loop.exec();
    return longest;
  }

  // Each of the four requests; a new one for every run.
  std::function<void()> Poll() {
    WriteFile(root_ / "Clk.dat", "PROT#晨报#2011-02-13#8#1016#600#2024-03-01#360;\r\n");
    poll_ = std::make_unique<harrowen::PopupPoll>(
        harrowen::PopupPoll::Setup{(root_ / "Clk.dat").string(),
                                   server_->Url(kxw::service::kPopupPollPath),
                                   (root_ / "KXWPopu.dat").string(), kTriggerMs, kTriggerMs},
        harrowen::PopupPoll::Actions{});
    return [this] { poll_->Timer3Timer(); };
  }
  std::function<void()> AccountCheck() {
    return [this] {
      account_ = harrowen::CheckAccountOnline(
          harrowen::AccountCheckRequest(server_->Url(kxw::service::kAccountCheckPath), "reader",
                                        "reading", "&cltd=U1&zcm=C1"),
          [](const std::string&) {});
    };
  }
  std::function<void()> LinksList() {
    panel24_ = std::make_unique<QWidget>();
    links_ = new harrowen::LinksPanel(
        panel24_.get(),
        {(root_ / "install" / "default" / "zdypanel.dat").string(), nullptr, nullptr});
    return [this] { links_->OpenLinksChannel(server_->Url(kxw::service::kLinksListPath)); };
  }
  std::function<void()> GuideFetch() {
    harrowen::WatcherHooks hooks;
    hooks.pageAddress = [] { return std::string("http://127.0.0.1:9/portal/channel0.htm"); };
    // Each check finds a new issue whose guide the service never sends.
    hooks.copyCachedEntries = [this](const std::string&, const std::string& folder) {
      WriteFile(fs::path(folder) / "channel0.htm", "#____#K" + std::to_string(++issue_) +
                                                       "#_#晨报#_#c#_#" +
                                                       server_->Url("/g/new.KXG") + "#____#");
    };
    hooks.downloadToFile = harrowen::DownloadToFile;
    watcher_ = std::make_unique<harrowen::IssueWatcher>((root_ / "install").string(),
                                                        (root_ / "temp").string(), hooks);
    watcher_->noticeWaitMs = 0;
    watcher_->guideWaitMs = 0;
    return [this] { watcher_->Timer12Timer(); };
  }
  void EndRequests() {
    poll_.reset();
    account_.Cancel();
    panel24_.reset();
    watcher_.reset();
  }

  // The poll's request through the blocking client on the main thread.
  std::function<void()> BlockingPoll() {
    return [this] {
      if (blocked_) return;
      blocked_ = true;
      http::Client client;
      client.SetTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(1000));
      client.Post(server_->Url(kxw::service::kPopupPollPath), "PROT;\r\n", "text/plain");
    };
  }

  // The peak memory of one poll whose reply is a 1 GiB body.
  double PollOfAHugeReplyMiB() {
    NewService();
    server_->SetBehaviour(kxw::service::kPopupPollPath, Behaviour::kHuge);
    auto trigger = Poll();
    kxw::test::ResetPeakMemory();
    const double before = kxw::test::PeakMemoryMiB();
    trigger();
    while (poll_->Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double grown = kxw::test::PeakMemoryMiB() - before;
    EndRequests();
    return grown;
  }

  void Run() {
    struct Row {
      const char* name;
      std::function<std::function<void()>()> make;
      double ms = 0;
    };
    std::vector<Row> rows = {{"pop-up poll", [this] { return Poll(); }},
                             {"account check", [this] { return AccountCheck(); }},
                             {"links list", [this] { return LinksList(); }},
                             {"guide fetch", [this] { return GuideFetch(); }}};
    // Each figure is the median of kRuns runs, each with its own stand-in and requests.
    const auto median = [this](const std::function<std::function<void()>()>& make) {
      std::vector<double> runs;
      for (int run = 0; run < kRuns; ++run) {
        NewService();
        runs.push_back(LongestStall(make()));
        EndRequests();
      }
      return Median(runs);
    };
    const double idleMs = median([] { return [] {}; });
    for (Row& row : rows) row.ms = median(row.make);
    const double allMs = median([&rows] {
      std::vector<std::function<void()>> all;
      for (Row& row : rows) all.push_back(row.make());
      return [all] {
        for (const auto& trigger : all) trigger();
      };
    });
    NewService();
    const double blockingMs = LongestStall(BlockingPoll());
    const double hugeMiB = PollOfAHugeReplyMiB();

    std::printf(
        "\nservice_stall_bench: the service never answers; a trigger every %d ms for %d ms,"
        " median of %d runs\n",
        kTriggerMs, kRunMs, kRuns);
    std::printf("  longest event-loop stall (bound: 100 ms)\n");
    for (const Row& row : rows) std::printf("    %-28s %8.1f ms\n", row.name, row.ms);
    std::printf("    %-28s %8.1f ms\n", "all four at once", allMs);
    std::printf("    %-28s %8.1f ms\n", "no request (the machine)", idleMs);
    std::printf(
        "  reference: the poll through the blocking client on the main thread, 1 s "
        "time-out: %.1f ms (with its own 30 s time-out, 30 s)\n",
        blockingMs);
    std::printf("  peak memory growth of a poll answered with 1 GiB: %.1f MiB (limit %zu MiB)\n",
                hugeMiB, http::kTextReplyLimit >> 20);
  }

 private:
  std::unique_ptr<kxw::service::HttpServer> server_;
  fs::path root_ = [] {
    std::string pattern = (fs::temp_directory_path() / "service-stall-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    return fs::path(pattern);
  }();
  std::unique_ptr<harrowen::PopupPoll> poll_;
  harrowen::ServiceCall account_;
  std::unique_ptr<QWidget> panel24_;
  harrowen::LinksPanel* links_ = nullptr;  // a child of panel24_
  std::unique_ptr<harrowen::IssueWatcher> watcher_;
  int issue_ = 0;
  bool blocked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  try {
    Bench bench;
    bench.Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "service_stall_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
