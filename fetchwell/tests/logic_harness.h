// What the tests of the control's work share: the install folder's files, the hand-over
// file, the control libraries registered, a sink that keeps every event, answered messages,
// and running the event loop until a condition holds.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fetchwell/hxdown_logic.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"

namespace fetchwell::test {

using kxw::test::RunUntil;

// Keeps the name (and count, when it has one) of every event.
class EventRecorder : public IQZRHxDownEvents {
 public:
  std::vector<std::string> events;
  std::vector<std::string> records;
  void OnAllLinks(const std::string& r, const std::string&, const std::string&,
                  std::int32_t n) override;
  void OnAllDownLinks(const std::string& r, const std::string&, const std::string&,
                      std::int32_t n) override;
  void OnDownFileEnd(const std::string&, std::int32_t) override;
  void OnDownEndCloseIE(const std::string&, std::int32_t) override;
  void OnStartDownMin(const std::string&, std::int32_t) override;
  void OnDestroy() override;
};

struct Link {
  std::string url;
  std::string name;
};

// Points the install and temporary folders of the process at a fresh folder for its lifetime,
// so that the tests of one process never see each other's settings or hand-over files.
class OwnFolders {
 public:
  OwnFolders();
  ~OwnFolders();

 private:
  kxw::test::TempFolder root_;
  std::string savedInstall_, savedTemp_;
};

// A test's installed tree and page, and the control's work over them.
class LogicFixture : private OwnFolders {
 public:
  LogicFixture();
  ~LogicFixture();

  std::string installDir;
  std::string handOverPath;
  std::string pageTextFile;         // also the host markers' base
  std::string placeholder;          // System/skip.pdf
  std::vector<std::string> opened;  // what the shell was asked to open
  bool desktopShell = false;        // Make(): the control's own shell (the desktop's), not `opened`
  std::vector<std::string> messages;  // every message shown, as its text
  EventRecorder recorder;
  com::ConnectionPoint<IQZRHxDownEvents> events;
  bool answerYes = false;

  // Sets a value of HxDown.INI's "MAIN".
  void Setting(const std::string& key, const std::string& value);
  // Writes the hand-over file of a page with these links.
  void HandOver(const std::vector<Link>& links, bool autoexec = false,
                const std::string& title = "晨报",
                const std::string& url = "http://news.example.cn/a.htm");
  // Creates the work (Timer1 armed, not run).
  HxDownLogic& Make();
  HxDownLogic& logic() { return *logic_; }
  // Stops the scheduler, watchdog and pack timers so that a test drives them itself.
  void StopQueueTimers();
  // The queue row (from 0).
  const QueueRow& Row(std::size_t i) const { return logic_->queue().at(i); }
  std::string RowFile(std::size_t i) const;

 private:
  std::unique_ptr<HxDownLogic> logic_;
};

}  // namespace fetchwell::test
