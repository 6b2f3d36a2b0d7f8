/*
 * The frame's tool bar widget. The constructor creates every button through AddButton, which
 * places the fixed ones and routes each click to OnCommand, then adds tooltips, the clipping menu
 * and the initial frame rectangle. OnCommand forwards to ReaderCommands when one is connected and
 * otherwise toggles the clipping and full-screen states or opens dialogs. LayOutButtons runs on
 * each resize: it anchors the window buttons to the right edge, hides the entries from
 * FirstHiddenEntry on, rebuilds the overflow menu from them and moves or hides the top panel.
 * Enable and DisableNavigation switch buttons 1002–1006 and their overflow actions, and create or
 * drop the top panel.
 */
#include "reader/app/tool_ex.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "platform/adctl/adctl_interface.h"
#include "platform/win/user_paths.h"
#include "reader/app/button_art.h"
#include "reader/app/image_button.h"
#include "reader/app/reader_commands.h"
#include "reader/app/tool_bar_logic.h"
#include "reader/panels/about_help.h"
#include "reader/panels/desktop_open.h"
#include "reader/panels/open_dialog.h"
#include "reader/panels/tip_dialogs.h"
#include "reader/panels/top_gg.h"

using namespace pagrin::toolbar;
using pagrin::CImageButton;

namespace {

// The open dialog's filter.
constexpr char kOpenFilter[] = "Tessaly文档 (*.QZV *.KXW);;所有文件 (*)";

// These ids are switched both as buttons and as overflow menu actions.
constexpr int kNavigationButtons[] = {kPrevious, kNext, kZoomIn, kZoomOut, kClip};

QRect ScreenRect(const QWidget* widget) {
  // The widget's screen is used first, then the primary screen, then a fixed 800×600 when there is
  // no screen.
  const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

}  // namespace

CToolEx::CToolEx(QWidget* parent)
    : QWidget(parent),
      clipMenu_(new QMenu(this)),
      overflowMenu_(new QMenu(this)),
      tipsFile_(win::ProgramDir() + "/RunINI.Dat") {
  setObjectName(QStringLiteral("toolBar"));
  setFixedHeight(kHeight);
  const QRect screen = ScreenRect(this);
  const int w = screen.width() / 6;
  const int h = screen.height() / 6;
  const int left = w / 2;
  const int top = h / 2;
  // On a 1920×1080 screen: w 320, h 180, giving the rectangle (160, 90, 1440, 810). The max keeps
  // the right edge at least 600 and the bottom at least 400 on small screens.
  remembered_ = QRect(left, top, std::max(5 * w, 600) - left, std::max(5 * h, 400) - top);

  AddButton(kWebSite, 2150, 2149, 2151);
  AddButton(kOpen, 152, 101, 151);
  // Separators have only a hover bitmap number and are disabled, so they never send a command.
  AddButton(kSeparator1, 180, 0, 0)->setEnabled(false);
  AddButton(kPrevious, 155, 153, 154);
  AddButton(kNext, 158, 156, 157);
  AddButton(kZoomIn, 163, 164, 161);
  AddButton(kZoomOut, 160, 162, 159);
  AddButton(kSeparator2, 180, 0, 0)->setEnabled(false);
  AddButton(kClip, 2160, 2159, 2161);
  AddButton(kHelp, 167, 165, 166);
  // The overflow button is hidden until LayOutButtons finds an entry that does not fit.
  AddButton(kOverflow, 188, 187, 189)->hide();
  AddButton(kMinimise, 170, 168, 169);
  AddButton(kFullScreen, 172, 173, 171);
  AddButton(kClose, 179, 177, 178);
  const struct {
    int id;
    const char* tip;
  } tips[] = {{kWebSite, "访问网站"}, {kOpen, "打开文件"}, {kPrevious, "上一页"},
              {kNext, "下一页"},      {kZoomIn, "放大"},   {kZoomOut, "缩小"},
              {kClip, "剪报"},        {kHelp, "帮助"},     {kMinimise, "最小化"},
              {kFullScreen, "全屏"},  {kClose, "关闭"},    {kOverflow, "更多"}};
  // Each id listed here was added above, so each Button lookup finds a child.
  for (const auto& tip : tips) Button(tip.id)->setToolTip(QString::fromUtf8(tip.tip));

  clipMenu_->setObjectName(QStringLiteral("clipMenu"));
  // These object names follow the same "command<id>" pattern that RebuildOverflowMenu gives its
  // actions.
  clipMenu_->addAction(QStringLiteral("方形剪报"), this, [this] { OnCommand(kClipRectangle); })
      ->setObjectName(QStringLiteral("command1013"));
  clipMenu_->addSeparator();
  clipMenu_->addAction(QStringLiteral("不规则形剪报"), this, [this] { OnCommand(kClipOutline); })
      ->setObjectName(QStringLiteral("command21013"));
  overflowMenu_->setObjectName(QStringLiteral("overflowMenu"));

  SetNavigationEnabled(false);  // until a document is ready
  LayOutButtons();
}

CToolEx::~CToolEx() = default;

CImageButton* CToolEx::AddButton(int id, int hover, int normal, int pressed) {
  auto* button = new CImageButton(id, this);
  button->SetBitmaps(hover, normal, pressed);
  connect(button, &CImageButton::clicked, this, [this, id] { OnCommand(id); });
  // Window buttons and the overflow button get no fixed place; LayOutButtons sets them from the
  // current width.
  if (const QRect place = FixedPlace(id); place.isValid()) button->setGeometry(place);
  return button;
}

CImageButton* CToolEx::Button(int id) const {
  // Only direct children are searched, so widgets inside the top panel are never matched.
  return findChild<CImageButton*>(QStringLiteral("button%1").arg(id), Qt::FindDirectChildrenOnly);
}

void CToolEx::Connect(pagrin::ReaderCommands* commands) { commands_ = commands; }

void CToolEx::ToggleFullScreen() {
  QWidget* frame = window();
  if (fullScreen_) {
    Button(kFullScreen)->SetBitmaps(172, 173, 171);
    frame->setGeometry(remembered_);
    if (topPanel_) topPanel_->hide();
  } else {
    Button(kFullScreen)->SetBitmaps(175, 176, 174);
    // A frame not yet shown has no place of the user's: leaving full screen then goes to
    // the initial rectangle, not to the size the frame was made with.
    if (frame->isVisible()) remembered_ = frame->geometry();
    const QRect screen = ScreenRect(this);
    // On 1920×1080 the frame becomes 1920×1053, leaving 27 pixels at the bottom.
    frame->setGeometry(0, 0, screen.width(), screen.height() - kFullScreenBottomRoom);
    // The room for the panel is known once the bar has its new width.
    QTimer::singleShot(0, this, [this] {
      // fullScreen_ is checked again because the state may have been left before the queued call
      // runs.
      if (fullScreen_) ShowTopPanelWhenAllowed();
    });
  }
  // The flag flips after both branches, so the queued call above sees it as true.
  fullScreen_ = !fullScreen_;
  emit fullScreenToggled();
}

void CToolEx::OnCommand(int command) {
  switch (command) {
    case kOpen:
      OpenFile();
      break;
    case kPrevious:
    case kNext:
      // The tip dialog is modal and runs before the page turn. The tip file is read and written on
      // every click.
      ShowFirstRunTips(1);
      if (commands_) command == kPrevious ? commands_->PreviousSpread() : commands_->NextSpread();
      break;
    case kZoomIn:
    case kZoomOut:
      ShowFirstRunTips(2);
      if (commands_) command == kZoomIn ? commands_->StepZoomIn() : commands_->StepZoomOut();
      break;
    case kClip:
      // A first click opens the menu; the mode itself starts from a menu entry. A click while
      // clipping sends the clip and resets the button.
      if (!clipping_) {
        ShowClipMenu();
        break;
      }
      if (commands_) commands_->SendClippingToPanel();
      clipping_ = false;
      Button(kClip)->SetBitmaps(2160, 2159, 2161);
      break;
    case kClipRectangle:
    case kClipOutline:
      // Choosing an entry while already clipping turns the mode off without starting the chosen
      // shape.
      clipping_ = !clipping_;
      if (clipping_) {
        Button(kClip)->SetBitmaps(2164, 2162, 2163);
        if (commands_)
          commands_->StartClipping(command == kClipRectangle ? pagrin::ClipShape::kRectangle
                                                             : pagrin::ClipShape::kOutline);
      } else {
        Button(kClip)->SetBitmaps(2160, 2159, 2161);
      }
      break;
    case kMinimise:
      window()->showMinimized();
      break;
    case kFullScreen:
      ToggleFullScreen();
      break;
    case kClose:
      // Posted: the frame's close command runs after this button's click is over.
      QMetaObject::invokeMethod(window(), &QWidget::close, Qt::QueuedConnection);
      break;
    case kHelp:
      pagrin::CAboutHelp::Open(this);
      break;
    case kOverflow:
      // The menu drops from the button's bottom-left corner.
      overflowMenu_->popup(Button(kOverflow)->mapToGlobal(QPoint(0, Button(kOverflow)->height())));
      break;
    case kWebSite:
      pagrin::OpenWebAddress(pagrin::kServiceHomePage);
      break;
    default:
      break;
  }
}

void CToolEx::ShowClipMenu() {
  const CImageButton* button = Button(kClip);
  clipMenu_->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void CToolEx::OpenFile() {
  const std::string file = pagrin::ChooseDocumentFile(
      this, kOpenFilter, commands_ ? commands_->DownloadFolder() : std::string());
  // An empty result means the choice was cancelled.
  if (!file.empty() && commands_) commands_->OpenDocument(file);
}

void CToolEx::ShowFirstRunTips(int tip) {
  TipFlags flags = ReadTipFlags(tipsFile_);
  if (tip == 1 || tip == 2) {
    // Tip 1 uses byte 0 and tip 2 byte 1. Tip 3 uses byte 2 without a dialog: help opens once and
    // is marked done at once.
    char& flag = flags[tip - 1];
    if (flag == kTipPending) {
      std::unique_ptr<pagrin::TipDialog> dialog;
      if (tip == 1) {
        dialog = std::make_unique<pagrin::CDispMinPass>(this);
      } else {
        dialog = std::make_unique<pagrin::CDispMaxPass>(this);
      }
      dialog->exec();
      // Without "not again" the flag stays pending, so the tip comes back on the next click.
      if (dialog->NotAgain()) flag = kTipDone;
    }
  } else if (tip == 3 && flags[2] == kTipPending) {
    pagrin::CAboutHelp::Open(this);
    flags[2] = kTipDone;
  }
  // The flags are written back on every call, even when nothing changed.
  WriteTipFlags(tipsFile_, flags);
}

void CToolEx::SetNavigationEnabled(bool enabled) {
  for (int id : kNavigationButtons) Button(id)->setEnabled(enabled);
  for (QAction* action : overflowMenu_->actions()) {
    // The data holds the button id set by RebuildOverflowMenu.
    const int id = action->data().toInt();
    if (std::find(std::begin(kNavigationButtons), std::end(kNavigationButtons), id) !=
        std::end(kNavigationButtons))
      action->setEnabled(enabled);
  }
}

void CToolEx::DisableNavigation(bool keepPanel) {
  SetNavigationEnabled(false);
  if (!keepPanel) DestroyTopPanel();
}

void CToolEx::EnableNavigation(const std::string& topConfig, bool keepPanel) {
  SetNavigationEnabled(true);
  if (!keepPanel) {
    DestroyTopPanel();
    CreateTopPanel(topConfig);
  }
}

QRect CToolEx::TopPanelPlace() const {
  const QRect help = FixedPlace(kHelp);
  const int left = help.x() + help.width() + 2;
  // With help at 432 (width 50), left is 484; at bar width 800 the panel gets 256, which exceeds
  // 196, so it may be shown.
  return QRect(left, 7, width() - 60 - left, 34);
}

void CToolEx::CreateTopPanel(const std::string& topConfig) {
  topPanel_ = new pagrin::CTopGG(this);
  auto* control = topPanel_->Control();
  // Without a control the panel object stays but is never shown.
  if (!control) return;
  pagrin::OpenIssue issue;
  // When no commands are connected, a default issue supplies the query fields.
  if (commands_) issue = commands_->Issue();
  control->InitSys(adctl::kHostIdentifier, topConfig,
                   "BN=" + issue.BN + "&BD=" + issue.BD + "&BI=" + issue.BI, "");
  // noticesChanged is emitted only when the control answers "OK".
  if (control->ReadLineGGFile("", "", "") == "OK") emit noticesChanged();
  ShowTopPanelWhenAllowed();
}

void CToolEx::ShowTopPanelWhenAllowed() {
  if (!topPanel_) return;
  const QRect place = TopPanelPlace();
  auto* control = topPanel_->Control();
  // All three must hold: more than 196 of room, a control, and its display answer equal to 1.
  if (place.width() <= kLeastTopPanelWidth || !control || control->GetbDispYesNO() != 1) return;
  topPanel_->setGeometry(place);
  topPanel_->show();
}

void CToolEx::DestroyTopPanel() {
  // QPointer clears itself if the panel was deleted elsewhere, and deleting null does nothing.
  delete topPanel_.data();
  topPanel_ = nullptr;
}

void CToolEx::LayOutButtons() {
  const int cx = width();
  for (int id : {kClose, kFullScreen, kMinimise, kOverflow})
    Button(id)->setGeometry(RightPlace(id, cx));
  // Hidden first and shown again only when some entry no longer fits.
  Button(kOverflow)->hide();
  const int firstHidden = FirstHiddenEntry(cx);
  for (std::size_t i = 0; i < kOverflowTable.size(); ++i)
    Button(kOverflowTable[i].button)->setVisible(firstHidden < 0 || int(i) < firstHidden);
  if (firstHidden >= 0) {
    Button(kOverflow)->show();
    // The menu is rebuilt only when something is hidden; otherwise its old actions stay, but the
    // hidden button makes them unreachable.
    RebuildOverflowMenu(firstHidden);
  }
  // A panel shown keeps its place beside the help button; without room it goes out of sight.
  if (topPanel_ && topPanel_->isVisible()) {
    const QRect place = TopPanelPlace();
    if (place.width() > kLeastTopPanelWidth) {
      topPanel_->setGeometry(place);
    } else {
      topPanel_->hide();
    }
  }
  update();
}

void CToolEx::RebuildOverflowMenu(int firstHidden) {
  overflowMenu_->clear();
  for (const OverflowEntry& entry : pagrin::toolbar::OverflowMenu(firstHidden)) {
    QAction* action = overflowMenu_->addAction(QString::fromUtf8(entry.text), this,
                                               [this, id = entry.button] { OnCommand(id); });
    action->setData(entry.button);
    action->setObjectName(QStringLiteral("command%1").arg(entry.button));
    // The hidden button's enabled state is copied, so the navigation lock also applies in the
    // menu.
    action->setEnabled(Button(entry.button)->isEnabled());
  }
}

void CToolEx::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutButtons();
}

void CToolEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Only the background is painted; the buttons are child widgets that draw themselves.
  pagrin::art::PaintToolBarBackground(painter, QRect(0, 0, width(), kHeight));
}

void CToolEx::mousePressEvent(QMouseEvent* event) {
  // The bar is the window's caption: dragging it moves the frame.
  if (event->button() == Qt::LeftButton && !fullScreen_ && window()->windowHandle()) {
    window()->windowHandle()->startSystemMove();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CToolEx::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A double-click toggles in both states, including leaving full screen.
    ToggleFullScreen();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}
