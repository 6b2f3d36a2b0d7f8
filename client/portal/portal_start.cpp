/*
 * Builds the portal's panels and runs its start-up in two steps. Enter builds the panels once,
 * shows them and starts Timer4. Timer4Timer reads the service state, adds the usid to the query
 * block and hands the account test to the host. Its callback, StartWithAccount, adds r1 to r3,
 * saves the block, reads PicData.mdb (closing the program when it cannot), copies the
 * configuration into state_, makes the channel buttons, shows the window, plans the first channel
 * and starts the periodic timers. Every later channel change goes through suiImageButtonCurrClick,
 * which shows the strip picture, repaints the buttons and has Pages open the channel.
 */
#include "client/portal/portal_start.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QWidget>

#include <stdexcept>

#include "client/base/required_hooks.h"
#include "client/base/service_addresses.h"
#include "client/base/service_state.h"
#include "client/location/host_rewrite.h"
#include "client/portal/ad_panel.h"
#include "client/portal/channel_pages.h"
#include "client/portal/channel_strip.h"
#include "client/portal/guide_links.h"
#include "client/portal/popup_poll.h"
#include "client/portal/portal_log.h"
#include "client/portal/title_protocol.h"
#include "client/requests/channel_address.h"
#include "client/requests/file_functions.h"
#include "common/ascii_case.h"
#include "common/exception_text.h"
#include "platform/http/query_value.h"
#include "platform/web/url_cache.h"
#include "platform/web/web_view.h"
#include "platform/win/message_box.h"
#include "platform/win/user_paths.h"

namespace harrowen {
namespace {

// The wait before the command line's guide path is handed to queueGuide; a guide saved from a page
// link uses kGuideLinkDelayMs instead.
constexpr int kGuideDelayMs = 12000;
// The window width used when Main's width text is not an integer.
constexpr int kDefaultPanelWidth = 311;
// One caption per tab page, in order; tab i gets TabUrls[i], or an empty address when TopOpenUrl
// had fewer rows.
constexpr const char* kTabCaptions[kTabCount] = {"自选报纸", "当地报纸", "推荐报纸", "今日报纸",
                                                 "全国报纸"};

void Warn(const std::string& text) { win::ShowMessage({"", text}); }

// The suffix of the button picture file: an extension of letters and digits only, so that
// a table value never names a file outside the install folder.
std::string PictureSuffix(const std::string& bmpType) {
  // Examples: ".gif" is kept; "gif" (no dot), "" or a nine-character value give ".bmp"; "./x"
  // fails on '/' in the loop below.
  if (bmpType.size() < 2 || bmpType.size() > 8 || bmpType[0] != '.') return ".bmp";
  for (std::size_t i = 1; i < bmpType.size(); ++i)
    if (!kxw::IsAsciiAlnum(bmpType[i])) return ".bmp";
  return bmpType;
}

// Writes the picture of `field` in row `row` of `pictures` to `file` (replacing it) and loads
// it from there.
QPixmap PictureThroughFile(db::Query& pictures, std::size_t row, const char* field,
                           const std::string& file) {
  // MoveTo fails for a row past the table's end. All of a button's pictures share one file; each
  // is fully loaded into the QImage before the next write replaces it.
  if (!pictures.MoveTo(row) || !db::SaveBlobToFile(pictures, field, file))
    throw std::runtime_error("cannot write " + file);
  // Read through QImage: QPixmap::load would hand back a cached picture of the same file.
  QImage picture;
  if (!picture.load(QString::fromStdString(file))) throw std::runtime_error("cannot load " + file);
  return QPixmap::fromImage(picture);
}

// A 2-pixel bar in a fixed colour; only the thin side is fixed, so a layout stretches it along the
// other axis.
QWidget* Line(QWidget* parent, Qt::Orientation orientation) {
  auto* line = new QWidget(parent);
  line->setAutoFillBackground(true);
  QPalette colours = line->palette();
  colours.setColor(QPalette::Window, QColor(120, 150, 196));
  line->setPalette(colours);
  if (orientation == Qt::Vertical)
    line->setFixedWidth(2);
  else
    line->setFixedHeight(2);
  return line;
}

}  // namespace

Portal::Portal(const ClientSetup& setup, PortalHost host) : setup_(setup), host_(std::move(host)) {
  // Every hook is checked here except layout and messages, which may stay null.
  RequireHooks("Portal", {{"window", host_.window != nullptr},
                          {"dataDb", host_.dataDb != nullptr},
                          {"openDataDb", bool(host_.openDataDb)},
                          {"picDataDb", host_.picDataDb != nullptr},
                          {"openPicDataDb", bool(host_.openPicDataDb)},
                          {"setupTaskGrid", bool(host_.setupTaskGrid)},
                          {"checkAccountAtStart", bool(host_.checkAccountAtStart)},
                          {"showNotice", bool(host_.showNotice)},
                          {"queueGuide", bool(host_.queueGuide)},
                          {"guideTitle", bool(host_.guideTitle)},
                          {"rememberHeight", bool(host_.rememberHeight)},
                          {"setTrayTip", bool(host_.setTrayTip)},
                          {"runCommand", bool(host_.runCommand)},
                          {"startWatcher", bool(host_.startWatcher)}});
  // Enter starts Timer4, so the start-up runs from the event loop 10 ms after Enter has returned,
  // not inside it.
  Timer4.setSingleShot(true);
  Timer4.setInterval(10);
  connect(&Timer4, &QTimer::timeout, this, &Portal::Timer4Timer);
  Timer7.setSingleShot(true);
  // Timer7Timer opens the channel stored in "tag"; this file only ever stores 0.
  Timer7.setProperty("tag", 0);
  connect(&Timer7, &QTimer::timeout, this, &Portal::Timer7Timer);
}

Portal::~Portal() = default;

std::string TrayTipFor(const std::string& idName) {
  // The cut is made in QString units, so a multibyte name is not split inside a UTF-8 sequence;
  // "Tessaly ID:" takes 11 of the 63, leaving 52 for the name.
  return QString::fromStdString("Tessaly ID:" + idName).left(63).toStdString();
}

constexpr int kTopPanelHeight = 48;

// The top panel: six picture buttons of 70 x 16 pixels in two rows; those of the account and
// the download tasks wait for the start-up.
void Portal::BuildTopButtons() {
  struct TopButton {
    const char* name;
    const char* text;
    int row, column;
    bool enabledAtOnce;
  };
  // The three buttons with false are enabled by name at the end of StartWithAccount; the rest work
  // at once.
  static constexpr TopButton kButtons[] = {
      {"suiImageButton3", "用户登录", 0, 0, false}, {"suiImageButton4", "我的刊物", 0, 1, true},
      {"suiImageButton2", "系统设置", 0, 2, true},  {"suiImageButton5", "订阅中心", 1, 0, false},
      {"suiImageButton1", "下载任务", 1, 1, false}, {"suiImageButton8", "搜索", 1, 2, true}};
  Panel21 = new QWidget(host_.window);
  Panel21->setFixedHeight(kTopPanelHeight);
  auto* grid = new QGridLayout(Panel21);
  grid->setContentsMargins(4, 6, 4, 6);
  grid->setSpacing(4);
  for (const TopButton& b : kButtons) {
    auto* button = new QPushButton(QString::fromUtf8(b.text), Panel21);
    button->setObjectName(QString::fromUtf8(b.name));
    button->setFixedSize(70, 16);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(b.enabledAtOnce);
    const std::string name = b.name;
    // The name is captured by value because the lambda outlives the loop; runCommand gets the
    // button's object name.
    connect(button, &QPushButton::clicked, this, [this, name] { host_.runCommand(name); });
    grid->addWidget(button, b.row, b.column, Qt::AlignLeft);
    // StartWithAccount looks buttons up here with at(), so these names must match the ones it
    // enables.
    TopButtons[name] = button;
  }
  // The empty stretching fourth column keeps the three button columns packed to the left.
  grid->setColumnStretch(3, 1);
}

void Portal::BuildPanels() {
  QWidget* window = host_.window;
  BuildTopButtons();
  Panel1 = new QWidget(window);
  auto* columns = new QHBoxLayout(Panel1);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);
  Panel3 = new ChannelStrip(Panel1);
  columns->addWidget(Panel3);
  // The right column: a separator line, the hidden links panel, then the page area, which takes
  // the spare height.
  auto* Panel23 = new QWidget(Panel1);
  columns->addWidget(Panel23, 1);
  auto* rows = new QVBoxLayout(Panel23);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addWidget(Line(Panel23, Qt::Horizontal));  // Image17
  Panel24 = new QWidget(Panel23);
  Panel24->hide();
  rows->addWidget(Panel24);
  // The page area: the channel's own host first, then the fallback page hosts.
  ChannelPages::Hooks pageHooks;
  // The hooks read state_ at each call, so the pages always use the query block and MovePos as
  // they are now, including after TakeQueryBlock.
  pageHooks.linePar = [this] { return state_.LinePar; };
  pageHooks.movePos = [this] { return state_.MovePos; };
  pageHooks.setWindowWidth = [this] { SetWindowWidth(); };
  pageHooks.clickChannel0 = [this] { suiImageButtonCurrClick(0); };
  pageHooks.startWatcher = host_.startWatcher;
  const std::string installDir = setup_.InstallDir;
  Pages = new ChannelPages(FallbackPageHosts(installDir), std::move(pageHooks), Panel23);
  rows->addWidget(Pages, 1);
  // Panel6 and the pointers below are aliases into Pages; they are owned by it.
  Panel6 = Pages;
  suiPageControl1 = &Pages->Tabs();
  suiButton3 = &Pages->RefreshButton();
  CppWebBrowser1 = &Pages->Browser();
  Panel13 = CppWebBrowser1->parentWidget();
  ChannelTitle = FollowChannelTitles(*this, installDir);

  // The ad panel goes in at the start-up, which knows its addresses.
  Panel4 = new QWidget(window);
  Panel4->setFixedHeight(kAdPanelHeight);
  (new QVBoxLayout(Panel4))->setContentsMargins(0, 0, 0, 0);

  // The panels stay hidden until Enter shows them; with no host layout they are children of the
  // window but are not placed.
  Panel21->hide();
  Panel1->hide();
  Panel4->hide();
  if (host_.layout) {
    host_.layout->addWidget(Panel21);
    host_.layout->addWidget(Panel1, 1);
    host_.layout->addWidget(Panel4);
  }
  connect(Panel3, &ChannelStrip::buttonClicked, this, &Portal::suiImageButtonCurrClick);
  connect(Panel3, &ChannelStrip::picturePressed, this, &Portal::Image12MouseDown);
  GuideLinks::Hooks guideHooks;
  guideHooks.handOver = [this](const std::string& path) {
    host_.queueGuide(path, kGuideLinkDelayMs);
  };
  // Evaluated at each guide click, so the hosts include the page hosts as Pages holds them then.
  guideHooks.serviceHosts = [this] { return ServiceHosts(); };
  guideHooks.guideTitle = host_.guideTitle;
  guideHooks.messages = host_.messages;
  guideLinks_ =
      std::make_unique<GuideLinks>(*web::Profile(), GuideLinkFolder(), std::move(guideHooks));
}

std::vector<std::string> Portal::ServiceHosts() const {
  // The order is login hosts, fallback hosts, then the page area's hosts; duplicates are kept.
  std::vector<std::string> hosts = setup_.LoginHosts;
  const std::string installDir = setup_.InstallDir;
  for (const std::string& host : FallbackPageHosts(installDir)) hosts.push_back(host);
  // Pages is null until BuildPanels has run.
  if (Pages)
    for (const std::string& host : Pages->PageHosts()) hosts.push_back(host);
  return hosts;
}

void Portal::Enter() {
  // The panels are built only once, but each call restarts Timer4, so a second Enter runs the
  // start-up again.
  if (!Panel1) BuildPanels();
  Panel21->show();
  Panel1->show();
  Panel4->show();
  Timer4.start();
}

void Portal::ReadServiceState() {
  // On either failure state_ keeps the PortalData defaults (FirstBut -1, FirstButTimer 3000), and
  // LinePar and Usid stay unchanged.
  if (!host_.openDataDb()) {
    qCDebug(lcPortal) << "data.mdb does not open: the service state keeps its defaults";
    return;
  }
  const std::optional<ServiceState> state = harrowen::ReadServiceState(*host_.dataDb);
  if (!state) {
    qCDebug(lcPortal) << "the service state cannot be read: it keeps its defaults";
    return;
  }
  // A missing column reads as empty; an empty IDName makes UsidOf return "NotID" followed by the
  // client id.
  auto value = [&](const char* column) {
    const auto found = state->find(column);
    return found == state->end() ? std::string() : found->second;
  };
  const PortalState read =
      PortalStateFrom(value("MovePos"), value("FirstBut"), value("FirstButTimer"));
  state_.MovePos = read.movePos;
  state_.FirstBut = read.firstBut;
  state_.FirstButTimer = read.firstButTimer;
  // Replaces the query block: the location keys start it, and the usid and r1 to r3 are appended
  // after it.
  state_.LinePar = LocationQuery(value("Add2"), value("Add3"), value("Add6"));
  state_.Usid = UsidOf(value("IDName"), setup_.ClientId);
  // The tray tip changes only for a user the service knows by name.
  if (!value("IDName").empty()) host_.setTrayTip(TrayTipFor(value("IDName")));
}

void Portal::CreateButtons(PortalConfig& config) {
  const std::string installDir = setup_.InstallDir;
  // One temporary file serves every button picture, with the suffix checked by PictureSuffix.
  const std::string pictureFile = installDir + "/Pictemp" + PictureSuffix(config.bmpType);
  db::Query& pictures = config.buttonPictures;
  // Loops over Main's ButCount, not over the rows read; at() throws when ButBmp had no rows, so
  // each button then reaches the catch and warns.
  for (int j = 0; j < state_.ChannelCount; ++j) {
    try {
      const ChannelButtonRow& row = config.buttons.at(j);
      const QPixmap normal = PictureThroughFile(pictures, row.pictureRow, "ButBmpZC", pictureFile);
      const QPixmap over = PictureThroughFile(pictures, row.pictureRow, "ButBmpYD", pictureFile);
      const QPixmap pressed = PictureThroughFile(pictures, row.pictureRow, "ButBmpRX", pictureFile);
      Panel3->AddButton(j, row.left, row.top, normal, over, pressed, row.hint, row.url);
    } catch (...) {
      qCDebug(lcPortal) << "channel button" << j
                        << "was not made:" << kxw::CurrentExceptionText().c_str();
      // Buttons are numbered from 1 in the warning.
      Warn("警告:创建第" + std::to_string(j + 1) + "个按钮出错!");
    }
  }
  // Set to the configured count even when some buttons failed; the click handler skips the missing
  // ones.
  Panel3->channelCount = state_.ChannelCount;
}

void Portal::Timer4Timer() {
  Timer4.stop();
  try {
    host_.setupTaskGrid();
    host_.rememberHeight();
    ReadServiceState();
    // The usid follows the location keys in the block; StartWithAccount appends r1 to r3 after it.
    state_.LinePar += "&usid=" + http::EncodeQueryValue(state_.Usid);
    const std::string clientId = setup_.ClientId;
    const std::string accountQuery =
        "cltd=" + http::EncodeQueryValue(state_.Usid) + "&zcm=" + http::EncodeQueryValue(clientId);
    // The answer may come after the service replies, by which time the portal may be gone; the
    // QPointer turns the callback into a no-op then.
    QPointer<Portal> self(this);
    host_.checkAccountAtStart(accountQuery, "&" + accountQuery,
                              [self](std::vector<std::string> fields) {
                                if (self) self->StartWithAccount(std::move(fields));
                              });
  } catch (...) {
    qCDebug(lcPortal, "the portal start-up failed: %s", kxw::CurrentExceptionText().c_str());
    Warn(kPortalStartFailed);
  }
}

void Portal::StartWithAccount(std::vector<std::string> fields) {
  try {
    state_.AccountFields = std::move(fields);
    // Padding to three fields keeps the loop in bounds; an empty reply adds "&r1=&r2=&r3=".
    state_.AccountFields.resize(std::max<std::size_t>(state_.AccountFields.size(), 3));
    for (int i = 0; i < 3; ++i)
      state_.LinePar +=
          "&r" + std::to_string(i + 1) + "=" + http::EncodeQueryValue(state_.AccountFields[i]);
    const std::string installDir = setup_.InstallDir;
    // A failed save is only logged; the pages take LinePar from state_.
    if (!WriteTextFile(state_.LinePar, installDir + "/default/linepar.dat"))
      qCDebug(lcPortal) << "the query block was not saved; the pages get it all the same";

    std::optional<PortalConfig> config;
    // config stays empty when PicData.mdb does not open or its Main table cannot be read.
    if (host_.openPicDataDb()) config = ReadPortalConfig(*host_.picDataDb);
    if (!config) {
      qCDebug(lcPortal) << "PicData.mdb cannot be read:" << host_.picDataDb->LastError().c_str();
      Warn(kPortalDataUnreadable);
      host_.window->close();      // which ends the program
      QCoreApplication::exit(1);  // as a failure: the quit of the close said success
      return;
    }
    // The usid is percent-encoded, so it cannot add keys to the ad panel's address.
    state_.AdPanelUrl = config->panelUrl + "?usid=" + http::EncodeQueryValue(state_.Usid);
    state_.AdPanelLocalUrl = "file://" + installDir + "/default/" + config->panelLocalName;
    // On a first run the ad panel shows the local check page. The service state is read again for
    // the raw province, because ReadServiceState kept only derived values; it is then written into
    // the page where the "useradd" host appears.
    if (setup_.FirstRun) {
      const std::string checkPage = installDir + "/default/CheckApi.htm";
      state_.AdPanelUrl = "file://" + checkPage;
      std::string province;
      if (host_.openDataDb())
        if (const auto state = harrowen::ReadServiceState(*host_.dataDb))
          province = state->count("Add2") ? state->at("Add2") : std::string();
      ReplaceHostInFile(checkPage, "useradd", province);
    }
    state_.PollUrl = config->pollUrl;
    state_.SearchUrl = config->searchUrl;
    state_.PanelWidthText = config->panelWidthText;
    state_.HelpUrl = config->helpUrl;
    state_.ChannelCount = config->channelCount;
    state_.CurrentChannel = config->defaultChannel;
    // Main's periods replace the defaults (180000 and 600000 ms) only when it gave a value within
    // the bounds.
    if (config->panelRefreshMs) state_.PanelRefreshMs = *config->panelRefreshMs;
    if (config->popupPollMs) state_.PopupPollMs = *config->popupPollMs;
    state_.TabUrls = config->tabUrls;
    std::array<std::pair<std::string, std::string>, kTabCount> tabs;
    for (int i = 0; i < kTabCount; ++i)
      tabs[i] = {kTabCaptions[i],
                 i < static_cast<int>(state_.TabUrls.size()) ? state_.TabUrls[i] : ""};
    Pages->SetTabPages(tabs);

    // Only warnings equal to the two constants are shown: the channel-rows warning before the
    // buttons are made, the strip warning after them.
    for (const std::string& warning : config->warnings)
      if (warning == kChannelRowsMissing) Warn(warning);
    CreateButtons(*config);
    state_.LinksSaveUrl = config->linksSaveUrl;
    // Kept in the portal because config is local; ShowStripPicture reads rows from it later.
    StripPictures = std::move(config->stripPictures);
    for (const std::string& warning : config->warnings)
      if (warning == kStripRowsMissing) Warn(warning);

    host_.openDataDb();  // stays open for the portal and the downloads
    for (const char* name : {"suiImageButton3", "suiImageButton5", "suiImageButton1"})
      TopButtons.at(name)->setEnabled(true);

    QWidget* window = host_.window;
    // The right edge ends up 150 pixels left of the primary screen's right edge, with y kept; for
    // example a 1920-pixel screen and a 311-pixel window give x = 1459.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      window->move(screen->geometry().width() - window->width() - 150, window->y());
    window->showNormal();
    window->raise();
    window->activateWindow();

    const FirstChannelPlan plan = PlanFirstChannel(state_.FirstBut, state_.CurrentChannel,
                                                   state_.ChannelCount, state_.FirstButTimer);
    // With a later switch, CurrentChannel becomes FirstBut before the immediate click, so that
    // click sees FirstBut as the previous channel; Timer7 later opens channel 0 from its tag.
    if (plan.switchLater) {
      Timer7.setInterval(plan.delayMs);
      Timer7.setProperty("tag", 0);
      Timer7.start();
      state_.CurrentChannel = state_.FirstBut;
    }
    // -1 means the plan opens nothing now.
    if (plan.channel >= 0) suiImageButtonCurrClick(plan.channel);

    StartPeriodicTimers();
    emit started();

    std::string path;
    const std::vector<std::string>& arguments = setup_.CommandArguments;
    // The arguments are joined with single spaces into one path, so {"my", "guide.x"} gives "my
    // guide.x".
    for (std::size_t i = 0; i < arguments.size(); ++i) path += (i > 0 ? " " : "") + arguments[i];
    if (!path.empty()) host_.queueGuide(path, kGuideDelayMs);
  } catch (...) {
    qCDebug(lcPortal, "the portal start-up with the account failed: %s",
            kxw::CurrentExceptionText().c_str());
    Warn(kPortalStartFailed);
  }
}

void Portal::StartPeriodicTimers() {
  // Made only once; a second start-up keeps the existing ad panel and poll with the addresses they
  // were made with.
  if (!AdPanel14) {
    AdPanel14 =
        new AdPanel(state_.AdPanelUrl, state_.AdPanelLocalUrl, state_.PanelRefreshMs, Panel4);
    Panel4->layout()->addWidget(AdPanel14);
    CppWebBrowser3 = &AdPanel14->Browser();
    // The local page is shown first; it does not wait for the service address.
    CppWebBrowser3->Navigate(state_.AdPanelLocalUrl);
    AdPanel14->Start();
  }
  // No poll at all when Main names no poll address.
  if (!Poll && !state_.PollUrl.empty()) {
    PopupPoll::Setup setup;
    setup.usageLog = setup_.InstallDir + "/Reader/Clk.dat";
    setup.pollUrl = state_.PollUrl;
    setup.replyFile = win::TempDir() + "/KXWPopu.dat";
    setup.periodMs = state_.PopupPollMs;
    PopupPoll::Actions actions;
    // The poll's values are written into data.mdb through the connection the start-up left open; a
    // failure is only logged.
    actions.storeState = [this](const std::vector<std::pair<std::string, std::string>>& values) {
      if (!WriteServiceState(*host_.dataDb, values))
        qCDebug(lcPortal) << "the poll's values were not stored in the service state:"
                          << host_.dataDb->LastError().c_str();
    };
    actions.showNotice = [this](const PopupNotice& notice) {
      host_.showNotice(notice.title, notice.text, notice.url);
    };
    // Read at each poll, so a block taken later through TakeQueryBlock is used.
    actions.linePar = [this] { return state_.LinePar; };
    Poll = std::make_unique<PopupPoll>(std::move(setup), std::move(actions));
    Poll->Start();
  }
  // Restarted on every call, even when the ad panel and the poll already exist.
  Pages->Timer8.start();
}

// Does not reopen anything; ReloadChannel0 does that when channel 0 is the one shown.
void Portal::TakeQueryBlock(const std::string& linePar) { state_.LinePar = linePar; }

void Portal::ReloadChannel0() {
  // Before Enter, Panel1 is null and nothing happens.
  if (Panel1 && Panel1->isVisible() && state_.CurrentChannel == 0) OpenChannel();
}

void Portal::Timer7Timer() {
  Timer7.stop();
  // The tag is 0 in every path in this file, so this is the switch to channel 0.
  state_.CurrentChannel = Timer7.property("tag").toInt();
  suiImageButtonCurrClick(state_.CurrentChannel);
}

void Portal::ShowStripPicture(int channel) {
  // A channel with no JPG_File row leaves the strip picture as it is.
  if (channel < 0 || channel >= static_cast<int>(StripPictures.RecordCount())) return;
  try {
    // Uses its own temporary file, separate from the button pictures.
    Panel3->ShowPicture(PictureThroughFile(StripPictures, static_cast<std::size_t>(channel), "JPG",
                                           setup_.InstallDir + "/Pictemp.jpg"));
  } catch (...) {
    // The strip keeps its picture.
    qCDebug(lcPortal) << "the strip picture of channel" << channel
                      << "was not shown:" << kxw::CurrentExceptionText().c_str();
  }
}

void Portal::suiImageButtonCurrClick(int tag) {
  const std::vector<ImageButton*>& buttons = Panel3->Buttons();
  // Ignores tags outside the strip's buttons and slots with no button, such as one whose creation
  // failed.
  if (tag < 0 || tag >= static_cast<int>(buttons.size()) || !buttons[tag]) return;
  const int previous = state_.CurrentChannel;
  ShowStripPicture(tag);
  state_.CurrentChannel = tag;
  // Both buttons are repainted after CurrentChannel changes, the old one only when it was a valid
  // button.
  if (previous >= 0 && previous < static_cast<int>(buttons.size()) && buttons[previous])
    buttons[previous]->update();
  buttons[tag]->update();
  OpenChannel();
}

void Portal::Image12MouseDown(int x, int y) {
  const int channel = StripChannelAt(state_.CurrentChannel, x, y, state_.ChannelCount);
  // -100 from StripChannelAt means the press hit no channel; other values are checked by the click
  // handler.
  if (channel == -100) return;
  suiImageButtonCurrClick(channel);
}

void Portal::SetWindowWidth() {
  QWidget* window = host_.window;
  // "400" gives 400 pixels; text that is not an integer gives 311. A maximised window is left
  // alone.
  if (!window->isMaximized())
    window->resize(IntegerOf(state_.PanelWidthText).value_or(kDefaultPanelWidth), window->height());
}

void Portal::OpenChannel() {
  // The links panel is hidden on every open; the address comes from the strip's button for
  // CurrentChannel.
  Panel24->hide();
  Pages->OpenChannel(state_.CurrentChannel, Panel3->ButtonUrl(state_.CurrentChannel));
}

}  // namespace harrowen
