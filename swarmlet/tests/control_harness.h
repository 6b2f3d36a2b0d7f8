// What the control's tests share: a Qt application for the control's timers, the control
// created by class id from its library, a sink that keeps every progress report, and
// waiting on the event loop with a bounded deadline.
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "swarmlet/swarmlet_interface.h"

namespace swarmlet::test {

// The application that runs the control's timers; one per test.
class QtApp {
 public:
  QtApp();
  ~QtApp();

 private:
  std::unique_ptr<QCoreApplication> app_;
};

// Runs the event loop until `done` answers true or `limit` has passed; answers done().
bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(60));

// Registers the control's library and creates the control by class id.
com::Object CreateSwarmlet();

// Keeps every RunDownInfo report.
class ProgressLog : public _DSwarmletEvents {
 public:
  struct Report {
    std::string text;
    std::int32_t count = 0;
  };
  void RunDownInfo(const std::string& InfoText, std::int32_t RwCount) override;

  std::vector<Report> reports;
  // The fields of the entry of task `id` in report `index` (the latest by default); empty
  // when that report has no such entry.
  std::vector<std::string> Entry(const std::string& id, std::size_t index = SIZE_MAX) const;
  // The entry of `id` in every report that has one, oldest first.
  std::vector<std::vector<std::string>> History(const std::string& id) const;
};

// A control as a host holds it: created by class id, with every report kept.
class HostedControl {
 public:
  ~HostedControl();
  // Creates the control and starts its engines (InitP2P with the default folder, the
  // identifier and the start-up mode).
  void Start(const std::string& folder, const std::string& identifier, const std::string& mode);
  // ExitP2P, then the control goes.
  void End();
  _DSwarmlet* operator->() const { return control_; }
  _DSwarmlet& operator*() const { return *control_; }
  const ProgressLog& log() const { return *log_; }
  // Waits for a report whose entry of task `id` passes `test`.
  bool WaitForEntry(const std::string& id,
                    const std::function<bool(const std::vector<std::string>&)>& test);

 private:
  com::Object object_;
  _DSwarmlet* control_ = nullptr;
  std::unique_ptr<ProgressLog> log_;
};

// The out-values of AddRwHttpBt.
struct AddResult {
  std::string id, file, size, hash, comment;
};

// AddRwHttpBt with the parameters that the hosts use; the torrent fetch parameters name the
// file, folder and state file of a torrent given by URL.
AddResult AddTask(_DSwarmlet& control, const std::string& url, const std::string& toFile,
                  const std::string& folder, const std::string& par2, const std::string& kind,
                  const std::string& torrentName = {}, const std::string& torrentFolder = {},
                  const std::string& torrentState = {});

}  // namespace swarmlet::test
