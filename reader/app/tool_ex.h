// The tool bar in the frame's top row: the image buttons (web site, open, previous and next
// spread, zoom in and out, clipping, help, minimise, full screen, close), the overflow menu
// of the buttons that no longer fit, the clipping menu, the first-run tips, the top
// advertising panel, dragging the window by the bar, and the full-screen state, which the
// frame's maximise command switches to.
//
// Hook-up: the view calls Connect once, then DisableNavigation / EnableNavigation as the
// document waits and becomes ready. The buttons act through ReaderCommands. The bar knows
// nothing of the status strip below it: its signals say when the strip has to follow.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <string>

#include "reader/panels/top_gg.h"

class QMenu;

namespace pagrin {
class CImageButton;
class ReaderCommands;
}  // namespace pagrin

class CToolEx : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 51;
  // The room left free at the bottom of the screen in the full-screen state.
  static constexpr int kFullScreenBottomRoom = 27;
  // The top panel is shown only when it gets more than this width.
  static constexpr int kLeastTopPanelWidth = 196;

  explicit CToolEx(QWidget* parent = nullptr);
  ~CToolEx() override;

  // The view's commands for the buttons; may be null.
  void Connect(pagrin::ReaderCommands* commands);

  bool IsFullScreen() const { return fullScreen_; }
  // Entering: remembers the frame's rectangle (a frame not shown yet keeps the initial one,
  // a sixth of the screen in from its top-left), lets the frame cover the screen but for the
  // bottom room and shows the top panel when it may be shown; leaving: puts the frame back
  // on the remembered rectangle and hides the top panel.
  void ToggleFullScreen();

  // A command of a button or a menu (the numbers of tool_bar_logic.h).
  void OnCommand(int command);

  // First-run tip 1 (page turn), 2 (zoom) or 3 (the help panel), each shown until the user
  // asks not to see it again; the flags live in the tips file.
  void ShowFirstRunTips(int tip);
  // Where the tip flags live (default: RunINI.Dat beside the program).
  void SetTipsFile(std::string path) { tipsFile_ = std::move(path); }

  // The view waits for a document or sends a clip: buttons 1002 to 1006 disabled; without
  // `keepPanel` the top panel goes too.
  void DisableNavigation(bool keepPanel);
  // A document is ready (keepPanel false: a new top panel with the TopConfig file) or a clip
  // is over (keepPanel true): buttons 1002 to 1006 enabled.
  void EnableNavigation(const std::string& topConfig, bool keepPanel);
  void CreateTopPanel(const std::string& topConfig);
  void DestroyTopPanel();

  // Clipping mode: set from the clipping menu until button 1006 sends the clip.
  bool IsClipping() const { return clipping_; }
  // Drops the clipping menu under button 1006 (also after a clip when the panel's repeat
  // flag asks for another).
  void ShowClipMenu();

  pagrin::CImageButton* Button(int id) const;
  QMenu* ClipMenu() const { return clipMenu_; }
  QMenu* OverflowMenu() const { return overflowMenu_; }
  pagrin::CTopGG* TopPanel() const { return topPanel_; }

 signals:
  // The full-screen state changed (the status strip shows its size grip outside it only).
  void fullScreenToggled();
  // The top panel's control wrote a new line of notices (DispLine.dat).
  void noticesChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  pagrin::CImageButton* AddButton(int id, int hover, int normal, int pressed);
  void LayOutButtons();
  void RebuildOverflowMenu(int firstHidden);
  void SetNavigationEnabled(bool enabled);
  void OpenFile();
  QRect TopPanelPlace() const;
  void ShowTopPanelWhenAllowed();

  pagrin::ReaderCommands* commands_ = nullptr;
  QMenu* clipMenu_;
  QMenu* overflowMenu_;
  QPointer<pagrin::CTopGG> topPanel_;
  bool fullScreen_ = false;
  QRect remembered_;
  bool clipping_ = false;
  std::string tipsFile_;
};
