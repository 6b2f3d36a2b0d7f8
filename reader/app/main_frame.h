// The reader's frame: a window without menu and caption whose client holds three rows (tool
// bar, view, status strip) with no bars between them, a thin border of its own, a minimum
// client area, maximise turned into the tool bar's full-screen state, and the window that
// other programs find by the title "Tessaly 阅读器" and hand paths or close requests to.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/window.h"

class CPagrinDoc;
class CPagrinView;
class CStatuEx;
class CToolEx;
class ReaderHookup;

class CMainFrame : public QWidget {
  Q_OBJECT

 public:
  // The border around the client: one black pixel outside, the rest in the reader's colour.
  static constexpr int kBorder = 3;
  static constexpr int kMinClientWidth = 660;
  static constexpr int kMinClientHeight = 400;

  explicit CMainFrame(CPagrinDoc* document, QWidget* parent = nullptr);
  ~CMainFrame() override;

  CToolEx* ToolBar() const { return toolBar_; }
  CPagrinView* View() const { return view_; }
  CStatuEx* StatusStrip() const { return statusStrip_; }
  // The view joined to the tool bar and the status strip (clipping and printing too).
  ReaderHookup& Hookup() const { return *hookup_; }
  const win::Window& DirectoryWindow() const { return directoryWindow_; }

  // Hands a path to the document's open operation; its answer.
  bool OpenInDocument(const std::string& path);
  // The new-document command (Ctrl+N): the document closes and the view waits for another;
  // the title is the reader's alone.
  void NewDocument();

  // The close command (the user closing the window, as the window system's close does): the
  // document empties the temporary folder and writes the usage log's "EXIT" record; then
  // the frame closes, unless a document is being loaded (the command is then dropped).
  void OnCloseCommand();
  // A close request of another program (WM_CLOSE): the frame closes, once a document being
  // loaded is done.
  void OnCloseMessage();

  // Where the frame reads whether a document is being loaded (the document, unless set).
  void SetLoadingQuery(std::function<bool()> isLoading) { isLoading_ = std::move(isLoading); }
  // WM_COPYDATA: a record with bytes holds a path, which goes to the document; the frame
  // comes to the front. Always answers 1.
  std::int64_t OnCopyData(const win::WindowMessage& message);

 signals:
  // Every close of the frame, right before it goes, whatever asked for it: the place to
  // write what is still buffered (the usage log).
  void closing();
  // The framework's open: the open shortcut's choice or a dropped file.
  void openFileRequested(const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool IsLoading() const;
  void CloseWhenNotLoading();
  void ChooseFileToOpen();
  void MoveFocusToPane(int step);

  CPagrinDoc* document_;
  CToolEx* toolBar_;
  CPagrinView* view_;
  CStatuEx* statusStrip_;
  std::unique_ptr<ReaderHookup> hookup_;
  win::Window directoryWindow_;
  std::function<bool()> isLoading_;
  bool closeAllowed_ = false;
  bool closed_ = false;
};
