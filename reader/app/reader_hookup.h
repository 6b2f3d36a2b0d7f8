// What joins the frame's three rows: the reading view answers the tool bar's and the status
// strip's commands, its signals drive their state, it hosts one clipping session (the
// clipping panel's commands reach it as posted system commands) and prints its display on
// Ctrl+P. The frame makes one, after its rows.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "reader/app/reader_commands.h"
#include "reader/app/view_clip_handler.h"
#include "reader/clip/clip_session.h"

class CPagrinView;
class CStatuEx;
class CToolEx;
class QPrinter;

class ReaderHookup : public QObject,
                     public pagrin::ReaderCommands,
                     public pagrin::ClipHost,
                     public ViewClipHandler {
 public:
  // `open` is the frame's open operation (the tool bar's open button).
  ReaderHookup(CPagrinView& view, CToolEx& toolBar, CStatuEx& statusStrip,
               std::function<bool(const std::string&)> open);
  ~ReaderHookup() override;

  pagrin::ClipSession& Clip() { return *clip_; }
  // What a clipping needs to know of the reader now.
  pagrin::ClipContext CurrentClipContext() const;
  // Prints what the view shows on a printer that is set up (the Ctrl+P dialog's choice).
  bool Print(QPrinter& printer) const;

  // ReaderCommands.
  void PreviousSpread() override;
  void NextSpread() override;
  bool JumpToSpread(int spreadIndex) override;
  void StepZoomIn() override;
  void StepZoomOut() override;
  void StartClipping(pagrin::ClipShape shape) override;
  void SendClippingToPanel() override;
  void OpenDocument(const std::string& path) override;
  std::string DownloadFolder() const override;
  const pagrin::ReaderSettings& Settings() const override;
  pagrin::OpenIssue Issue() const override;
  void SetZoomAnimation(const std::string& bInZoon) override;
  void SettingsPanelOpen(bool open) override;

  // ClipHost.
  QImage ClipFitImage() override;
  QImage ClipMaxZoomImage() override;
  void ShowClipDisplay(const QImage& image) override;
  void EndClipDisplay() override;
  void LockForClipPanel(bool locked) override;
  void PressClipButton() override;
  void ReopenClipMenu() override;

  // ViewClipHandler.
  bool IsClipping() const override;
  void LeaveClipping() override;
  void OnClipMouse(QEvent::Type type, QPoint point) override;

 protected:
  // The clipping panel's posted commands to the view.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnNavigationDisabled();
  void OnNavigationEnabled(int spreadCount);
  QSize ViewSize() const;

  CPagrinView& view_;
  CToolEx& toolBar_;
  CStatuEx& strip_;
  std::function<bool(const std::string&)> open_;
  std::unique_ptr<pagrin::ClipSession> clip_;
};
