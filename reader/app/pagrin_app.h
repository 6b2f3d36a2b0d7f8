// Pagrin's application: one instance per user (a second start hands its path to the running
// reader and ends without a window; without a runtime folder of this user's own there is no
// start), the document type's registration, the recent-file list,
// and the document and frame it owns.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/named_mutex.h"
#include "platform/win/window_directory.h"
#include "reader/app/recent_files.h"

class CMainFrame;
class CPagrinDoc;
class QApplication;
namespace pagrin {
class CommandLinePrintJob;
}

class CPagrinApp {
 public:
  // How long a second start waits for the running reader's window to appear.
  static constexpr int kHandOverWaitMs = 10000;
  // How long a running reader has to answer the probe (and the hand-over) before it counts
  // as hung.
  static constexpr int kProbeTimeoutMs = 2000;

  CPagrinApp();
  ~CPagrinApp();

  // The whole program: InitInstance, the event loop when it succeeded, ExitInstance.
  int Run(int argc, char** argv);

  // Start-up; false when the program is to end at once (a second start, a runtime folder
  // that does not belong to this user alone (exit code 1, after a message), or a document the
  // command line names that cannot be opened). A print form of the command line ("/p",
  // "/pt") prints the document's first spread once shown and then ends the program (exit
  // code 0 when a page was printed, else 1).
  bool InitInstance(const std::vector<std::string>& args);
  // Leaves the window directory, releases the mutex; the exit code.
  int ExitInstance();

  // The framework's open (command line, open shortcut, dropped file): the document opens the
  // full path and, when it did, the path goes first in the recent-file list.
  bool OpenDocumentFile(const std::string& path);

  // The first window whose title contains `text` (Latin letters in any case).
  static std::optional<win::WindowInfo> FindReaderWindow(const std::string& text);
  // Sends a non-empty path to the running reader's window with WM_COPYDATA and waits for it
  // to be handled; true when a window took it (also when the reader is still opening it after
  // kProbeTimeoutMs, or then ended, as for "exit"). Sends nothing for an empty path or no
  // window. A reader that has not read the path within kProbeTimeoutMs is probed: one that
  // does not answer the probe either hangs and is ended (false).
  static bool ForwardToRunningInstance(const std::string& path);

  CMainFrame* Frame() const { return frame_.get(); }
  const pagrin::RecentFileList& RecentFiles() const { return recent_; }

 private:
  // A second start: hands the path over; true when instead this start is to go on as the
  // first (the running reader ended before its window took the path).
  bool GoOnAfterHandOver(const std::string& path);
  void MakeQtApplication();

  std::unique_ptr<win::NamedMutex> mutex_;
  int qtArgc_ = 1;
  std::vector<char*> qtArgv_;
  std::string programName_ = "Pagrin";
  std::unique_ptr<QApplication> qtApp_;
  std::unique_ptr<CPagrinDoc> document_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<pagrin::CommandLinePrintJob> printJob_;
  pagrin::RecentFileList recent_;
  int exitCode_ = 0;
};
