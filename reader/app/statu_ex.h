// The status strip in the frame's bottom row: a slider over the spreads of the open document
// with the counters "第 n 版" and "共 n 版", the previous, next and reading-settings buttons,
// and a line of notices from DispLine.dat that rotates every few seconds; a click on a
// notice opens its web address. Its notice timer also turns, once per opened document, to
// the spread where the last reading of the same issue stopped.
//
// Hook-up (by the reader's hook-up, after Connect): the view calls OnDocumentReady when a document
// is shown, SetCurrentSpread after every page turn, ResetStrip when it starts waiting or sends a
// clip, and SetSpreadCount after a clip.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "reader/app/status_strip_logic.h"
#include "reader/panels/set_read.h"

class CToolEx;

namespace pagrin {
class CImageButton;
class ReaderCommands;
}  // namespace pagrin

class CStatuEx : public QWidget {
 public:
  static constexpr int kHeight = 20;
  static constexpr int kFirstNoticeMs = 2000;
  static constexpr int kNoticeMs = 5000;

  explicit CStatuEx(QWidget* parent = nullptr);
  ~CStatuEx() override;

  // The view's commands and the tool bar, whose commands the page buttons share.
  void Connect(pagrin::ReaderCommands* commands, CToolEx* toolBar);

  // A document is shown: arms the one return to the last reading position (when
  // SetRead.ini's BReadPos is not "0") and sets the number of spreads.
  void OnDocumentReady(int spreadCount);
  // The number of spreads: buttons enabled, the notice timer (re)started.
  void SetSpreadCount(int count);
  // The spread shown: the thumb and the counters follow.
  void SetCurrentSpread(int index);
  // No document (waiting, or a clip being sent): slider at 0, buttons disabled, timer off.
  void ResetStrip();
  // Reads the notice file again (SetRead.ini's StatuIni).
  void ReloadNotices();
  // One tick of the notice timer (the timer calls it; a test may call it directly).
  void NoticeTimerProc();
  // Button 1004: the reading-settings panel.
  void OnSettingsButton();

  const pagrin::SliderState& Slider() const { return slider_; }
  const pagrin::NoticeRotation& Notices() const { return notices_; }
  bool NoticeTimerActive() const { return noticeTimer_.isActive(); }
  pagrin::CImageButton* Button(int id) const;
  pagrin::CSetRead* SettingsPanel() const { return settingsPanel_; }
  // The counters as drawn ("第 3 版", "共 12 版", or "第   版", "共   版").
  QString CurrentCounterText() const;
  QString CountCounterText() const;
  // The right end of the notice area.
  int NoticeRightLimit() const { return slider_.a() - 70; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  pagrin::CImageButton* AddButton(int id, int hover, int normal, int pressed);
  void LayOutButtons();
  void SetButtonsEnabled(bool enabled);
  void JumpTo(int index);
  void OnSettingsClosed();
  void TurnPage(int command);

  pagrin::ReaderCommands* commands_ = nullptr;
  QPointer<CToolEx> toolBar_;
  pagrin::SliderState slider_;
  pagrin::NoticeRotation notices_;
  QTimer noticeTimer_;
  QPointer<pagrin::CSetRead> settingsPanel_;
  bool resumePending_ = false;
  bool dragging_ = false;
  QPoint dragStart_;
  int dragThumbX_ = 0;
  std::optional<int> dragIndex_;  // the spread the dragged thumb stands for
};
