// The frame of Harrowen's main window, which has no frame of the desktop: the caption bar,
// the hover strips of the top and left edges, the right and bottom sizing edges, moving by
// the caption, collapsing into a strip at the top or left edge of the screen the window is
// on with its restore on hover, the tray icon with its menu, the hot keys, the action after
// the reader was started, and no context menu in the embedded browsers.
//
// Where no tray host runs (or the setting hides the icon) the window keeps a task-bar
// button: minimising goes there, and the close button asks before the program exits.
//
// Main thread only. Built by the window it frames and owned by it; the window's content goes
// into Body().
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "client/frame/browser_menus.h"
#include "client/frame/frame_state.h"
#include "client/frame/hot_keys.h"

class QLabel;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace harrowen {

class CaptionBar;

// What the frame asks of its window. All but exitProgram are required: the frame checks them
// where it is built.
struct FrameHooks {
  std::function<bool()> portalShown;   // the maximise toggle works only while the portal shows
  std::function<bool()> showTrayIcon;  // the setting 在任务栏显示图标
  // 退出(&X): hides the program's windows, closes this one. Optional: unset, the item closes
  // this window alone.
  std::function<void()> exitProgram;
  std::function<void(const std::string& item)> menuCommand;  // "N81", "N13", "N14", "N12"
};

// Ids of the two hot keys.
inline constexpr int kShowWindowHotKey = 12858;
inline constexpr int kSpareHotKey = 12868;
// The after-read actions.
enum AfterRead { kAfterReadRestore = 0, kAfterReadNothing = 1, kAfterReadCollapse = 2 };

class MainFrame : public QObject {
 public:
  MainFrame(QWidget& window, const char* caption, FrameHooks hooks);
  ~MainFrame() override;

  // Where the window's content goes (a vertical layout).
  QWidget* Body() const { return body_; }
  CaptionBar& Caption() const { return *Panel5; }
  const FrameState& State() const { return state_; }
  FrameHooks& Hooks() { return hooks_; }

  // The tray icon from its picture file; a missing file is told and the icon stays empty.
  // Nothing is shown where no tray host runs.
  void AddTrayIcon(const std::string& iconFile);
  void RemoveTrayIcon();
  bool TrayIconShown() const;
  // The tray icon's tip, kept for an icon added later.
  void SetTrayTip(const std::string& tip);
  const QString& TrayTip() const { return trayTip_; }
  // The caption bar's text.
  void SetCaption(const std::string& caption);
  // The height that a collapse to the top strip saves and its restore brings back.
  void RememberHeight(int height) { state_.SavedHeight = height; }
  QMenu& TrayMenu() const { return *suiPopupMenu1; }

  // Ctrl+F3 (F4 when bossKey is off) shows the window; Ctrl+F6 (F7) is only held.
  void RegisterHotKeys(bool bossKey, bool shutdownKey);
  void UnregisterHotKeys();
  void WMHotKey(int id);

  // The browsers whose context menu never shows.
  void KeepMenusAway(QWidget* browser) { menuGuard_.Guard(browser); }
  void KeepMenusAway(std::function<QWidget*()> findBrowser) {
    menuGuard_.Guard(std::move(findBrowser));
  }

  // Caption and buttons.
  void Image1MouseDown(Qt::MouseButton button, QPoint inCaption);
  void Image1MouseMove(QPoint inCaption);
  void Image1MouseUp();
  void Image1DblClick();     // maximise and restore
  void SpeedButton1Click();  // minimise
  void SpeedButton3Click();  // close

  // Edges and strips (offsets within the strip).
  void EdgeMouseDown(bool right, Qt::MouseButton button);
  void EdgeMouseMove(bool right, int offset);
  void EdgeMouseUp(bool right);
  void Panel11MouseMove();  // the top strip touched
  void Panel10MouseMove();  // the left strip touched
  void Timer16Timer();      // re-collapse check after a top restore

  // Tray menu and tray icon clicks.
  void N1Click();  // show the window
  void N2Click();  // exit
  void TrayClicked();

  // The action after the reader was started (Timer5).
  void Timer5Timer(int afterReadAction);

  QTimer Timer16;  // 1000 ms, runs after a top restore

  CaptionBar* Panel5 = nullptr;
  QWidget* Panel11 = nullptr;  // top hover strip
  QWidget* Panel10 = nullptr;  // left hover strip
  QWidget* Panel8 = nullptr;   // right sizing edge
  QWidget* Panel9 = nullptr;   // bottom sizing edge

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect Local() const;             // the window in its screen's coordinates
  void Apply(const QRect& local);  // and back, with the top-most band
  bool Maximised() const;
  void ShowFromTray(bool fromTrayClick);
  void UpdateTaskBarButton();
  // Where the window goes when it is not in the tray.
  void HideOrMinimise();

  QWidget& window_;
  FrameHooks hooks_;
  FrameState state_;
  QWidget* body_ = nullptr;
  QMenu* suiPopupMenu1 = nullptr;
  std::unique_ptr<QSystemTrayIcon> trayIcon_;
  QString trayTip_;
  GlobalHotKeys hotKeys_;
  BrowserMenuGuard menuGuard_;
};

}  // namespace harrowen
