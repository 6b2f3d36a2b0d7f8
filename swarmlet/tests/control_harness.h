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
#include "tests/support/run_until.h"

namespace swarmlet::test {

// The application that runs the control's timers; one per test.
class QtApp {
 public:
  QtApp();
  ~QtApp();

 private:
  std::unique_ptr<QCoreApplication> app_;
};

using kxw::test::RunUntil;

// Registers the control's library and creates the control by class id.
com::Object CreateSwarmlet();

// Keeps every RunDownInfo report, and every end event of a fetch or the update download as
// its name and texts.
class ProgressLog : public _DSwarmletEvents {
 public:
  struct Report {
    std::string text;
    std::int32_t count = 0;
  };
  struct EndEvent {
    std::string name;
    std::vector<std::string> texts;
    bool operator==(const EndEvent&) const = default;
  };
  void RunDownInfo(const std::string& InfoText, std::int32_t RwCount) override;
  void On_DTorr_OK(const std::string& strUrl, const std::string& ToFile, const std::string& strPath,
                   const std::string& strDownTempFile, const std::string& Par1,
                   const std::string& Par2) override;
  void On_DTorr_Err(const std::string& strUrl, const std::string& ToFile,
                    const std::string& strPath, const std::string& strDownTempFile,
                    const std::string& Par1, const std::string& Par2) override;
  void On_Up_DownFileEnd(const std::string& strDownUrl, const std::string& strLocalFile) override;
  void On_Up_DownFileError(const std::string& strStream) override;
  void On_Up_DownFileNonentity(const std::string& strUrl) override;

  std::vector<Report> reports;
  std::vector<EndEvent> events;
  // The fields of the entry of task `id` in report `index` (the latest by default); empty
  // when that report has no such entry.
  std::vector<std::string> Entry(const std::string& id, std::size_t index = SIZE_MAX) const;
  // The entry of `id` in every report that has one, oldest first.
  std::vector<std::vector<std::string>> History(const std::string& id) const;
  // True when an earlier report had an entry of `id` and the latest has none.
  bool Left(const std::string& id) const;
  // True when the entries of `id` follow each other without a gap: from the first report
  // that has one, every later report has one.
  bool NeverLeft(const std::string& id) const;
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
                    const std::function<bool(const std::vector<std::string>&)>& test,
                    std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Waits for `count` more reports.
  bool WaitForReports(std::size_t count);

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
