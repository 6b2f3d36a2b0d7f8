// Harrowen's main window, the hub of the client: the paths and settings (ClientSetup) that it
// owns and the other windows read, the first show, the
// hand-over of a guide path by a second start, and the ordered end of the program.
//
// Other programs find it in the window directory by its class "TMainForm" and its title
// "QZVMang Reader". Lives on the main thread; the other windows of the program are created
// after it and end before it.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/base/client_setup.h"
#include "client/downloads/download_core.h"
#include "client/login/login_flow.h"
#include "client/notices/portal_commands.h"
#include "client/shell/click_sounds.h"
#include "platform/db/database.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"

class QLabel;
class TForm4;
class TBT_Form;

namespace harrowen {
class GuideFetches;
class GuideOpener;
class IssueWatcher;
class LibraryPanel;
class MainFrame;
class NoticeQueue;
class Portal;
class UpdateFlow;
}  // namespace harrowen

namespace harrowen {

// What the program's other windows give the main window (see HarrowenForms). Every hook is
// required; the location dialog may be null (the question then makes its own).
struct MainFormWiring {
  // A channel page's new window, in the built-in browser window.
  std::function<void(const std::string& url)> openInOwnBrowser;
  // 系统设置 and 代理设置: the settings dialog.
  std::function<void()> openSettingsDialog;
  // The portal start-up's account test (page query, the same with a leading "&"): `done`
  // gets the account fields, empty without an account.
  std::function<void(const std::string&, const std::string&,
                     std::function<void(std::vector<std::string>)> done)>
      checkAccountAtStart;
  // The r1 value that the new-issue watcher found.
  std::function<void(const std::string& value)> updateWatchParam;
  // The first run's location dialog (Form4).
  TForm4* locationDialog = nullptr;
};

}  // namespace harrowen

class TMainForm : public QWidget, public harrowen::DownloadNotices {
  Q_OBJECT

 public:
  // The steps of the end (FormClose), run in this order; a step that throws skips the rest of
  // its group (the tens) and the end goes on with the next group. The parts of the program
  // that own something to end add their step with AddExitStep.
  enum ExitStep {
    kExitLoginAnimation = 10,  // group 1: the login animation timer
    kExitHotKeys = 20,         // group 2: hot keys,
    kExitBrowsers = 21,        //          the embedded browsers
    kExitClickSounds = 30,     // group 3: the click sounds restored,
    kExitTrayIcon = 31,        //          the tray icon,
    kExitCloseWindows = 32,    //          the reader and guide windows
    kExitDownloadCentre = 40,  // group 4: the download engines and task lists
  };

  explicit TMainForm(QWidget* owner = nullptr);
  ~TMainForm() override;

  // The form's creation handler; its body is InitPaths.
  void FormCreate();
  void InitPaths();

  // The first show, once, 10 ms into the event loop.
  void Timer2Timer();

  void AddExitStep(int step, std::function<void()> run);
  // The end of the program, when the window closes.
  void FormClose();

  // The message map of the window directory's messages.
  std::int64_t Dispatch(const win::WindowMessage& message);
  // A second start's hand-over: the guide path is kept as the pending path and the guide
  // queue's timer (Timer9) is armed with 10 ms. An empty record is ignored.
  std::int64_t WMCopyData(const win::WindowMessage& message);

  // The portal's panels and start-up; the login enters it (Portal::Enter).
  harrowen::Portal& portal() { return *portal_; }

  // A channel page asks for a new window: the built-in browser window with the setting
  // 自带的浏览器 (or a desktop that opens web pages with SogouEx), else the desktop's browser.
  void CppWebBrowser1NewWindow2(const QString& url);

  // The download centre that guide requests go to; null detaches it (before it goes).
  void AttachDownloadCentre(TBT_Form* centre);
  // The login's set-up of the download centre (client/login).
  void StartDownloadCentre(const std::string& engineText, const std::string& daysWindow);

  // The login (client/login): at the first show and by 重试. Its hooks are the place where
  // the location, the data update and the portal start-up join it.
  void StartLogin();
  harrowen::LoginFlow& Login() { return *login_; }
  // The data and program updates; null until the download centre is attached.
  harrowen::UpdateFlow* Updates() { return updates_.get(); }
  // The settings (client/settings): at every login set-up and after the dialog's 确定.
  void LoadSettings();
  // 系统设置 and 代理设置: opens the settings dialog.
  void OpenSettingsDialog();
  // What the program's other windows give this one, once they are made (and have wired the
  // login's late hooks); throws UnwiredHook when a required hook is missing.
  void Wire(harrowen::MainFormWiring wiring);
  // The new-issue watcher (after each page of channel 0).
  std::unique_ptr<harrowen::IssueWatcher> Watcher;

  // The guide queue's handler (Timer9) and the guide opener (see client/downloads).
  void Timer9Timer();
  void OpenGuideFile(const std::string& path);
  void StartGuideDownload(const std::string& url, const std::string& bookName,
                          const std::string& bookId, const std::string& bookProtAdd,
                          const std::string& bookType, const std::string& jsBzKwUrl,
                          const std::string& guideCopy, bool runFile);
  std::string CurrentLocalFile() const;
  // Starts the reader on a document, when the setting 弹出阅读器 is on.
  void OpenInReader(const std::string& document);
  // Notices of the downloads; shown on screen by the notice window.
  void ShowNoticeLater(const std::string& title, const std::string& text,
                       const std::string& clickTarget) override;

  // The local databases, each opened for a use and closed again (data.mdb also stays open for
  // the portal and the downloads). False when the file or its table cannot be opened.
  bool OpenDataDb(const std::string& file);
  bool OpenPicDataDb(const std::string& file);

  // The folder picker over this window (over `owner` when given); the chosen folder or an empty
  // text.
  std::string BrowseForFolder(const std::string& prompt, const std::string& startFolder = {},
                              QWidget* owner = nullptr);
  // The embedded browsers' URL cache: a purge before every service page makes the browser
  // fetch it fresh; a copy hands out the pages loaded. True when the whole cache was walked.
  static bool PurgeUrlCache(const std::string& text);
  static bool CopyCachedEntries(const std::string& text, const std::string& folder);

  // The paths and settings that the other windows read (client/base/client_setup.h). Its
  // writers are this window's start-up and LoadSettings, and the login.
  const harrowen::ClientSetup& Setup() const { return setup_; }
  // The command line's arguments after the program, before the first show.
  void SetCommandArguments(std::vector<std::string> arguments);
  // The guide path handed over and not yet taken by the guide queue.
  const std::string& PendingGuidePath() const { return pendingGuidePath_; }
  // The login panel is up (during the login and in offline mode): guides are ignored.
  bool LoginPanelShown() const { return loginPanelShown_; }

  // data.mdb (with InitStart) and PicData.mdb (with Main).
  db::Connection ADOConnection1;
  db::Connection ADOConnection2;

  QTimer Timer2;  // first show
  QTimer Timer9;  // guide queue (armed by the hand-over)
  QTimer Timer5;  // after reading (armed by every guide request)

  // The window's frame (caption bar, edges, docking, tray icon, hot keys), its notices and
  // the portal's commands (client/frame, client/notices).
  std::unique_ptr<harrowen::MainFrame> Frame;
  std::unique_ptr<harrowen::NoticeQueue> Notices;
  harrowen::PortalCommands Commands;

 signals:
  // The window is shown and the guide type registered: the login starts from here.
  void firstShown();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildCaptionBar();
  void CreatePortal();
  void BuildLogin();
  bool OpenDatabase(db::Connection& connection, const std::string& file, const char* table);
  void CloseRegisteredWindows();
  // The developer trace of the channel pages completed, for start-up timings.
  void TraceChannelPage(const QString& url);

  // In the window directory from construction until the end begins: a second start that
  // comes while this instance ends waits for the next instance instead.
  std::unique_ptr<win::Window> directoryWindow_;
  TBT_Form* downloadCentre_ = nullptr;
  bool downloadCentreReady_ = false;
  win::WindowMessages messages_{this};  // the guides' messages, over this window
  std::unique_ptr<harrowen::GuideOpener> guideOpener_;
  std::unique_ptr<harrowen::GuideFetches> guideFetches_;
  std::unique_ptr<harrowen::Portal> portal_;
  std::multimap<int, std::function<void()>> exitSteps_;
  bool closed_ = false;
  QWidget* Panel15 = nullptr;  // the login area
  std::unique_ptr<harrowen::LoginFlow> login_;
  // The data and program updates, on the download centre's control (made with the centre's
  // set-up, ended before the centre goes).
  std::unique_ptr<harrowen::UpdateFlow> updates_;
  QPointer<harrowen::LibraryPanel> offlineLibrary_;  // in the login panel's Panel18
  harrowen::ClientSetup setup_;
  harrowen::MainFormWiring wiring_;
  std::string pendingGuidePath_;
  bool loginPanelShown_ = false;
  // The document the reader was last started on by this program.
  std::string readerDocument_;
  // The browsers' click sounds, silenced from the first show until exit.
  harrowen::ClickSounds sounds_;
};
