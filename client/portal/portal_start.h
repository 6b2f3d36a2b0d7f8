// The portal of the main window: its panels (the channel strip on the left, the tab strip of
// channel 0, the channel browser, the ad panel below), the start-up that fills them once the
// login is through (Timer4), the channel buttons and the delayed switch to channel 0 (Timer7).
//
// The main window owns the portal and hands it what it needs of the window (PortalHost); the
// login enters it with Enter(). Lives on the main thread; the panels are children of the
// window and go with it.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/base/client_setup.h"
#include "client/portal/portal_config.h"
#include "platform/db/database.h"

class QBoxLayout;
class QPushButton;
class QTabBar;
class QWidget;

namespace web {
class WebView;
}

namespace win {
class MessageView;
}

namespace harrowen {

class AdPanel;
class ChannelPages;
class GuideLinks;
class PopupPoll;
class ChannelStrip;
class TitleProtocol;

// What the portal takes from the main window. The pointed-to members live as long as it.
// Everything is required (RequireHooks) but the layout and the message view.
struct PortalHost {
  QWidget* window = nullptr;
  QBoxLayout* layout = nullptr;  // the portal's panels are added to it, hidden
  // data.mdb: opened by openDataDb and left open for the portal and the downloads.
  db::Connection* dataDb = nullptr;
  std::function<bool()> openDataDb;
  // PicData.mdb: opened by openPicDataDb for the start-up and left open.
  db::Connection* picDataDb = nullptr;
  std::function<bool()> openPicDataDb;
  // The download centre's task grid.
  std::function<void()> setupTaskGrid;
  // The start-up account test with the page query and the same with a leading "&"; `done`
  // gets the account reply's fields (empty when there is none), at once or once the service
  // has answered.
  std::function<void(const std::string&, const std::string&,
                     std::function<void(std::vector<std::string> fields)> done)>
      checkAccountAtStart;
  // A notice of the pop-up poll's reply, shown by the main window's notice queue.
  std::function<void(const std::string& title, const std::string& text, const std::string& url)>
      showNotice;
  // A guide path queued for the guide opener: the command line's 12 s later, a guide saved
  // from a link of a page at once.
  std::function<void(const std::string& path, int delayMs)> queueGuide;
  // For guides clicked in a page (whose hosts are the login hosts of the set-up and the
  // portal's own page hosts): the title in a guide file, and the question about a
  // guide from another site.
  std::function<std::string(const std::string& path)> guideTitle;
  win::MessageView* messages = nullptr;
  // The window's height remembered as the one to restore after docking, and the tray tip.
  std::function<void()> rememberHeight;
  std::function<void(const std::string& tip)> setTrayTip;
  // The command of a picture button of the top panel, by the button's name.
  std::function<void(const std::string& sender)> runCommand;
  // A page of channel 0 has completed: the new-issue watcher's turn.
  std::function<void()> startWatcher;
};

inline constexpr char kPortalStartFailed[] = "初始化时出错";
// Shown before the program ends (with a failing exit status) when PicData.mdb cannot be read.
inline constexpr char kPortalDataUnreadable[] = "无法读取频道配置(PicData.mdb),程序将退出.";

// The tray tip of a user known to the service: "Tessaly ID:" and the name, at most 63
// characters.
std::string TrayTipFor(const std::string& idName);

// What the portal's start-up read (InitStart, the account test, Main) and where the portal
// stands. The portal alone writes it; the other parts read it through Portal::State().
struct PortalData {
  int ChannelCount = 0;
  int CurrentChannel = 0;
  int MovePos = 0;
  int FirstBut = -1;
  int FirstButTimer = 3000;
  int PanelRefreshMs = 180000;
  int PopupPollMs = 600000;
  std::string Usid, AdPanelUrl, AdPanelLocalUrl, PollUrl, SearchUrl, HelpUrl, PanelWidthText,
      LinksSaveUrl;
  std::string LinePar;  // the query block of the pages and the polls
  std::vector<std::string> AccountFields;
  std::vector<std::string> TabUrls;  // the tab sheets' page addresses
};

class Portal : public QObject {
  Q_OBJECT

 public:
  // The set-up (install folder, client identifier, first-run mark, login hosts, command line)
  // outlives the portal.
  Portal(const ClientSetup& setup, PortalHost host);
  ~Portal() override;

  // Builds the portal panels (the first time), shows them and enables Timer4: the login's
  // entry into the portal. The panels and their browsers do not exist before.
  void Enter();

  // The start-up, once (Timer4). It goes on once the account test has answered.
  void Timer4Timer();
  // The delayed switch to channel 0.
  void Timer7Timer();
  // A channel button was clicked: its channel becomes current and opens.
  void suiImageButtonCurrClick(int tag);
  // The strip picture was pressed.
  void Image12MouseDown(int x, int y);
  // Opens CurrentChannel in the page area: its page address with the query block, from the
  // page hosts in turn until one answers.
  void OpenChannel();
  // The first step of every open: the window takes the portal's width (unless maximised).
  void SetWindowWidth();

  const PortalData& State() const { return state_; }
  // The account's query block, changed by a login, a log-off or the watcher: the pages and
  // the polls take it from now on.
  void TakeQueryBlock(const std::string& linePar);
  // Channel 0, when it is the one shown, opens again (with the query block of now).
  void ReloadChannel0();

  QTimer Timer4;
  QTimer Timer7;

  // Panels.
  QWidget* Panel21 = nullptr;  // the top panel with the six picture buttons of the commands
  std::map<std::string, QPushButton*> TopButtons;  // by name ("suiImageButton1" ...)
  QWidget* Panel1 = nullptr;                       // the channel strip and the page area
  QWidget* Panel4 = nullptr;                       // the ad panel
  ChannelStrip* Panel3 = nullptr;
  QTabBar* suiPageControl1 = nullptr;
  QWidget* Panel24 = nullptr;  // the links panel (hidden)
  // The page area with its fail-over over the page hosts; the members below point into it.
  ChannelPages* Pages = nullptr;
  QWidget* Panel6 = nullptr;
  QPushButton* suiButton3 = nullptr;  // 刷新
  QWidget* Panel13 = nullptr;
  web::WebView* CppWebBrowser1 = nullptr;  // the channel browser
  AdPanel* AdPanel14 = nullptr;            // made by the start-up
  web::WebView* CppWebBrowser3 = nullptr;  // the ad browser (inside AdPanel14)
  // The pop-up poll (Timer3), armed by the start-up when the service names its address.
  std::unique_ptr<PopupPoll> Poll;
  TitleProtocol* ChannelTitle = nullptr;  // the title protocol of the channel browser

 signals:
  // The start-up ran through to the end (the periodic timers of the portal start from here).
  void started();

 private:
  void BuildPanels();
  void BuildTopButtons();
  void ReadServiceState();
  // The start-up from the account test's answer on.
  void StartWithAccount(std::vector<std::string> fields);
  void CreateButtons(PortalConfig& config);
  void ShowStripPicture(int channel);
  // The ad panel (Timer1), the pop-up poll (Timer3) and the reload of channel 0 (Timer8).
  void StartPeriodicTimers();
  // The hosts of the service's own pages: the login hosts and the channel pages' hosts.
  std::vector<std::string> ServiceHosts() const;

  const ClientSetup& setup_;
  PortalHost host_;
  PortalData state_;
  db::Query StripPictures;                  // JPG_File, row i for channel i
  std::unique_ptr<GuideLinks> guideLinks_;  // made with the panels
};

}  // namespace harrowen
