/*
 * Wraps a frameless window in a one-pixel top strip, the caption bar, left, right and bottom edge
 * strips and a body area, and adds a tray icon with its menu and global hot keys. Mouse events
 * from the strips and the caption reach FrameState, and Apply turns its rectangles back into
 * screen geometry and the stays-on-top flag. A one-second timer starts when the top strip reopens
 * the window and collapses it again once the cursor has left. Whether a tray icon is shown decides
 * if the window is a tool window without a task-bar button and if minimising hides it.
 */
#include "client/frame/main_frame.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWindow>

#include "client/base/required_hooks.h"
#include "client/frame/caption_bar.h"
#include "client/frame/frame_log.h"
#include "client/frame/picture_button.h"
#include "platform/win/message_box.h"

namespace harrowen {

namespace {

constexpr int kCaptionHeight = 29;
constexpr int kEdge = 3;
constexpr char kNoTrayIconFile[] = "任务栏图标文件不存在!";
constexpr char kAskExit[] = "请问是否退出系统？\n\r\n\r选择“是”为退出\n\r选择“否”为最小化界面";

// The strips track the mouse, so moves with no button pressed reach the filter; the hover restores
// of the top and left strips depend on this.
QWidget* Strip(QWidget* parent, QColor colour, Qt::CursorShape cursor) {
  auto* strip = new QWidget(parent);
  strip->setAutoFillBackground(true);
  QPalette fill = strip->palette();
  fill.setColor(QPalette::Window, colour);
  strip->setPalette(fill);
  strip->setCursor(cursor);
  strip->setMouseTracking(true);
  return strip;
}

}  // namespace

MainFrame::MainFrame(QWidget& window, const char* caption, FrameHooks hooks)
    : QObject(&window),
      window_(window),
      hooks_(std::move(hooks)),
      hotKeys_([this](int id) { WMHotKey(id); }) {
  RequireHooks("MainFrame", {{"portalShown", bool(hooks_.portalShown)},
                             {"showTrayIcon", bool(hooks_.showTrayIcon)},
                             {"menuCommand", bool(hooks_.menuCommand)}});
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window may shrink to a strip of a few pixels.
  layout->setSizeConstraint(QLayout::SetNoConstraint);

  const QColor edge(49, 97, 181);
  Panel11 = Strip(&window, edge, Qt::ArrowCursor);
  Panel11->setFixedHeight(1);
  layout->addWidget(Panel11);
  Panel5 =
      new CaptionBar(kCaptionHeight, QString::fromUtf8(caption),
                     {[this](Qt::MouseButton button, QPoint at) { Image1MouseDown(button, at); },
                      [this](QPoint at) { Image1MouseMove(at); }, [this] { Image1MouseUp(); },
                      [this] { Image1DblClick(); }},
                     &window);
  layout->addWidget(Panel5);

  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  Panel10 = Strip(&window, edge, Qt::ArrowCursor);
  Panel10->setFixedWidth(kEdge);
  middle->addWidget(Panel10);
  body_ = new QWidget(&window);
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  middle->addWidget(body_, 1);
  Panel8 = Strip(&window, edge, Qt::SizeHorCursor);
  Panel8->setFixedWidth(kEdge);
  middle->addWidget(Panel8);
  layout->addLayout(middle, 1);
  Panel9 = Strip(&window, edge, Qt::SizeVerCursor);
  Panel9->setFixedHeight(kEdge);
  layout->addWidget(Panel9);
  // The frame filters all four strips itself; eventFilter tells them apart by pointer.
  for (QWidget* strip : {Panel11, Panel10, Panel8, Panel9}) strip->installEventFilter(this);

  connect(Panel5->SpeedButton1, &QAbstractButton::clicked, this, &MainFrame::SpeedButton1Click);
  // The maximise button goes through the double-click path, so it also does nothing while the
  // portal hook returns false.
  connect(Panel5->SpeedButton2, &QAbstractButton::clicked, this, &MainFrame::Image1DblClick);
  connect(Panel5->SpeedButton3, &QAbstractButton::clicked, this, &MainFrame::SpeedButton3Click);

  Timer16.setInterval(1000);
  connect(&Timer16, &QTimer::timeout, this, &MainFrame::Timer16Timer);

  suiPopupMenu1 = new QMenu(&window);
  auto addItem = [this](const char* name, const char* caption, std::function<void()> run) {
    QAction* item = suiPopupMenu1->addAction(QString::fromUtf8(caption));
    item->setObjectName(QString::fromUtf8(name));
    connect(item, &QAction::triggered, this, std::move(run));
    return item;
  };
  // Each command item passes its object name to menuCommand; the names are string literals, so the
  // captured pointers stay valid.
  auto command = [this](const char* name) { return [this, name] { hooks_.menuCommand(name); }; };
  addItem("N81", "Tessaly首页", command("N81"));
  addItem("N13", "帮助中心", command("N13"));
  suiPopupMenu1->addSeparator();
  addItem("N14", "订阅中心", command("N14"));
  addItem("N12", "系统设置", command("N12"));
  suiPopupMenu1->addSeparator();
  suiPopupMenu1->setDefaultAction(addItem("N1", "显示界面(&S)", [this] { N1Click(); }));
  addItem("N2", "退出(&X)", [this] { N2Click(); });

  UpdateTaskBarButton();
}

MainFrame::~MainFrame() { RemoveTrayIcon(); }

// FrameState works with the screen's top-left corner as 0,0: a window at 2020,100 on a screen that
// starts at 1920,0 becomes 100,100.
QRect MainFrame::Local() const {
  const QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
  return window_.geometry().translated(-screen->geometry().topLeft());
}

void MainFrame::Apply(const QRect& local) {
  const QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
  Qt::WindowFlags flags = window_.windowFlags();
  // Flags change only when TopMost differs from them, so ordinary drags and resizes reach
  // setGeometry without any flag change.
  if (flags.testFlag(Qt::WindowStaysOnTopHint) != state_.TopMost) {
    flags.setFlag(Qt::WindowStaysOnTopHint, state_.TopMost);
    if (QWindow* native = window_.windowHandle()) {
      // Told to the desktop on the window as it is: a new native window in the middle of a
      // drag would lose the mouse, and the strip would then miss the hover that opens it.
      window_.overrideWindowFlags(flags);
      native->setFlags(flags);
    } else {
      window_.setWindowFlags(flags);
    }
    // Leaving the top-most band puts the window above every other window, not back in its
    // old place under the windows opened while it was a strip (the reader among them).
    if (!state_.TopMost) window_.raise();
  }
  // The rectangle goes back into global coordinates on the same screen that Local used.
  window_.setGeometry(local.translated(screen->geometry().topLeft()));
}

bool MainFrame::Maximised() const { return window_.isMaximized(); }

void MainFrame::Image1MouseDown(Qt::MouseButton button, QPoint inCaption) {
  // A press here moves the window to top 8, which is not below the dock zone, and starts no drag.
  if (Timer16.isActive()) {  // leaving the top strip: out of the docking zone, no drag
    Timer16.stop();
    state_.DockedTop = false;
    QRect local = Local();
    local.moveTop(kDockZone);
    Apply(local);
    return;
  }
  state_.StartDrag(button == Qt::LeftButton, Maximised(), inCaption);
}

void MainFrame::Image1MouseMove(QPoint inCaption) {
  // A move outside a drag returns here without reading or applying the geometry.
  if (!state_.Dragging || Maximised()) return;
  Apply(state_.DragTo(Local(), Maximised(), inCaption));
}

void MainFrame::Image1MouseUp() { state_.Dragging = false; }

void MainFrame::Image1DblClick() {
  if (!hooks_.portalShown()) return;
  // A hidden or minimised window only gets its maximise button repainted.
  if (window_.isMinimized() || !window_.isVisible()) {
    Panel5->SpeedButton2->update();
  } else if (Maximised()) {
    window_.showNormal();
    Panel5->ShowMaximisedLook(false);
  } else {
    window_.showMaximized();
    Panel5->ShowMaximisedLook(true);
  }
}

// With a visible tray icon the window disappears completely and comes back through the tray click
// or the menu.
void MainFrame::HideOrMinimise() {
  if (TrayIconShown())
    window_.hide();
  else
    window_.showMinimized();  // the task-bar button brings it back
}

void MainFrame::SpeedButton1Click() { HideOrMinimise(); }

void MainFrame::SpeedButton3Click() {
  // Closing goes to the tray only when an icon is shown and the hook still wants one. Otherwise
  // the window is first hidden or minimised, then the question is asked, and only Yes closes it.
  const bool toTray = TrayIconShown() && hooks_.showTrayIcon();
  if (toTray) {
    window_.hide();
    return;
  }
  HideOrMinimise();
  const win::MessageAnswer answer = win::ShowMessage(
      {"提示", kAskExit, win::MessageButtons::kYesNo, win::MessageIcon::kInformation});
  if (answer == win::MessageAnswer::kYes) window_.close();
}

void MainFrame::EdgeMouseDown(bool right, Qt::MouseButton button) {
  state_.StartSizing(right, button == Qt::LeftButton, Maximised());
}

void MainFrame::EdgeMouseMove(bool right, int offset) {
  // Edge moves with no sizing armed are still consumed by the filter but change nothing.
  if (!(right ? state_.SizingRight : state_.SizingBottom)) return;
  Apply(state_.SizeBy(Local(), right, offset));
}

void MainFrame::EdgeMouseUp(bool right) {
  (right ? state_.SizingRight : state_.SizingBottom) = false;
}

void MainFrame::Panel11MouseMove() {
  if (!state_.DockedTop || Maximised()) return;
  // Restoring from the top strip starts the one-second check that collapses the window again once
  // the cursor leaves it.
  Apply(state_.RestoreTop(Local(), false));
  Timer16.start();
}

void MainFrame::Panel10MouseMove() {
  if (!state_.DockedLeft || Maximised()) return;
  // RestoreLeft leaves TopMost set, so Apply keeps the stay-on-top flag.
  Apply(state_.RestoreLeft(Local(), false));
}

void MainFrame::Timer16Timer() {
  if (window_.frameGeometry().contains(QCursor::pos())) return;  // checked again in a second
  Timer16.stop();
  // Only a window still touching the top of the screen collapses; it keeps its top at 0 and saves
  // its present height for the next restore.
  if (Local().top() == 0) {
    QRect local = Local();
    state_.DockedTop = true;
    state_.SavedHeight = local.height();
    local.setHeight(kTopStripHeight);
    state_.TopMost = true;
    Apply(local);
  }
}

void MainFrame::N1Click() { ShowFromTray(false); }

void MainFrame::TrayClicked() { ShowFromTray(true); }

// Brings the window back and undoes either strip. The top restore starts the re-collapse timer,
// which a tray click stops at once, moving the window down to top 8 so it stays open.
void MainFrame::ShowFromTray(bool fromTrayClick) {
  window_.show();
  if (window_.isMinimized()) window_.showNormal();
  window_.raise();
  window_.activateWindow();
  Panel11MouseMove();
  if (fromTrayClick) {
    Timer16.stop();
    QRect local = Local();
    local.moveTop(kDockZone);
    Apply(local);
  }
  Panel10MouseMove();
}

void MainFrame::N2Click() {
  // Without an exit hook, the fallback is closing the window.
  if (hooks_.exitProgram)
    hooks_.exitProgram();
  else
    window_.close();
}

// Only the two known after-read actions do anything and other values are ignored; a maximised
// window is never collapsed.
void MainFrame::Timer5Timer(int afterReadAction) {
  switch (afterReadAction) {
    case kAfterReadRestore:
      if (window_.isMinimized()) window_.showNormal();
      window_.raise();
      window_.activateWindow();
      break;
    case kAfterReadCollapse:
      if (Maximised()) break;
      Apply(state_.CollapseTop(Local()));
      break;
    default:
      break;
  }
}

void MainFrame::AddTrayIcon(const std::string& iconFile) {
  RemoveTrayIcon();
  // Without a system tray no icon is made, and the window keeps or regains its task-bar button.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    UpdateTaskBarButton();
    return;
  }
  QIcon icon;
  // A missing icon file is reported, but the tray icon is still created, with an empty icon.
  if (QFileInfo::exists(QString::fromStdString(iconFile)))
    icon = QIcon(QString::fromStdString(iconFile));
  else
    win::ShowMessage({"", kNoTrayIconFile});
  trayIcon_ = std::make_unique<QSystemTrayIcon>(icon);
  trayIcon_->setContextMenu(suiPopupMenu1);
  trayIcon_->setToolTip(trayTip_);
  connect(trayIcon_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
              TrayClicked();
          });
  trayIcon_->show();
  UpdateTaskBarButton();
}

void MainFrame::SetTrayTip(const std::string& tip) {
  trayTip_ = QString::fromStdString(tip);
  if (trayIcon_) trayIcon_->setToolTip(trayTip_);
}

void MainFrame::SetCaption(const std::string& caption) {
  Panel5->Label1->setText(QString::fromStdString(caption));
}

void MainFrame::RemoveTrayIcon() {
  if (!trayIcon_) return;
  trayIcon_->hide();
  trayIcon_.reset();
  UpdateTaskBarButton();
}

bool MainFrame::TrayIconShown() const { return trayIcon_ && trayIcon_->isVisible(); }

void MainFrame::UpdateTaskBarButton() {
  // A tool window has no task-bar button: the tray icon stands for it.
  const bool tool = TrayIconShown();
  // Nothing happens when the flag already matches. Changing a window's flags in Qt hides it, so a
  // window that was visible is shown again.
  if (window_.windowFlags().testFlag(Qt::Tool) == tool) return;
  const bool visible = window_.isVisible();
  window_.setWindowFlag(Qt::Tool, tool);
  if (visible) window_.show();
}

void MainFrame::RegisterHotKeys(bool bossKey, bool shutdownKey) {
  // The program works without the keys: a refusal is only traced.
  for (const auto& [id, functionKey] : {std::pair{kShowWindowHotKey, bossKey ? 3 : 4},
                                        std::pair{kSpareHotKey, shutdownKey ? 6 : 7}})
    if (!hotKeys_.Register(id, functionKey))
      qCDebug(lcFrame) << "the hot key Ctrl+F" << functionKey << "was refused";
}

void MainFrame::UnregisterHotKeys() { hotKeys_.UnregisterAll(); }

void MainFrame::WMHotKey(int id) {
  // Only the show-window key does anything; the spare id is registered but ignored here.
  if (id == kShowWindowHotKey) N1Click();
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  // Only moves matter on the top and left strips; their presses and releases are swallowed.
  if (watched == Panel11 && type == QEvent::MouseMove) {
    Panel11MouseMove();
  } else if (watched == Panel10 && type == QEvent::MouseMove) {
    Panel10MouseMove();
  } else if (watched == Panel8 || watched == Panel9) {
    const bool right = watched == Panel8;
    const QPoint at = mouse->position().toPoint();
    if (type == QEvent::MouseButtonPress) EdgeMouseDown(right, mouse->button());
    // The offset is the mouse position inside the 3-pixel strip. A move 2 pixels into the right
    // edge grows the width by 2, and a position left of the strip gives a negative offset that
    // shrinks it.
    if (type == QEvent::MouseMove) EdgeMouseMove(right, right ? at.x() : at.y());
    if (type == QEvent::MouseButtonRelease) EdgeMouseUp(right);
  } else {
    return false;
  }
  return true;
}

}  // namespace harrowen
