#include "reader/app/main_frame.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "reader/app/app_log.h"
#include "reader/app/pagrin_view.h"
#include "reader/app/reader_hookup.h"
#include "reader/app/statu_ex.h"
#include "reader/app/tool_ex.h"
#include "reader/document/pagrin_doc.h"
#include "reader/panels/open_dialog.h"
#include "reader/texts/reader_texts.h"

namespace {

const QColor kReaderBackground(247, 243, 247);

QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

CMainFrame::CMainFrame(CPagrinDoc* document, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      document_(document),
      toolBar_(new CToolEx(this)),
      view_(new CPagrinView(this)),
      statusStrip_(new CStatuEx(this)),
      directoryWindow_(pagrin::kFrameClassName, pagrin::kReaderTitle) {
  setWindowTitle(QString::fromUtf8(pagrin::kReaderTitle));
  view_->SetDocument(document_);
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  rows->setSpacing(0);
  rows->addWidget(toolBar_);
  rows->addWidget(view_, 1);
  rows->addWidget(statusStrip_);
  setMinimumSize(kMinClientWidth + 2 * kBorder, kMinClientHeight + 2 * kBorder);
  // The tool bar's open button opens like the open shortcut's choice.
  hookup_ = std::make_unique<ReaderHookup>(*view_, *toolBar_, *statusStrip_,
                                           [this](const std::string& path) {
                                             emit openFileRequested(QString::fromStdString(path));
                                             return true;
                                           });

  connect(this, &QWidget::windowTitleChanged, this,
          [this](const QString& title) { directoryWindow_.SetTitle(title.toStdString()); });
  directoryWindow_.SetMessageHandler([this](const win::WindowMessage& message) -> std::int64_t {
    if (message.message == win::kMsgCopyData) return OnCopyData(message);
    if (message.message == win::kMsgClose) OnCloseMessage();
    return 0;
  });

  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this, [this] { ChooseFileToOpen(); });
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this, [this] { NewDocument(); });
  new QShortcut(QKeySequence(Qt::Key_F6), this, [this] { MoveFocusToPane(1); });
  new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this, [this] { MoveFocusToPane(-1); });

  // Centred on the screen, then in the tool bar's full-screen state.
  resize(minimumSize());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  toolBar_->ToggleFullScreen();
}

CMainFrame::~CMainFrame() {
  // The hookup goes before the rows it joins.
  hookup_.reset();
}

bool CMainFrame::OpenInDocument(const std::string& path) {
  qCDebug(lcApp).noquote() << "open" << QString::fromStdString(path);
  return document_ && document_->OnOpenDocument(path);
}

void CMainFrame::NewDocument() {
  if (document_ && document_->OnNewDocument())
    setWindowTitle(QString::fromUtf8(pagrin::kReaderTitle));
}

void CMainFrame::OnCloseCommand() { close(); }

void CMainFrame::OnCloseMessage() { CloseWhenNotLoading(); }

bool CMainFrame::IsLoading() const {
  if (isLoading_) return isLoading_();
  return document_ && document_->IsLoading();
}

void CMainFrame::CloseWhenNotLoading() {
  if (closed_) return;  // close requests come in sweeps
  // Loading runs on this thread; a close that arrives meanwhile (in a message box that the
  // loading shows) would pull the frame from under it, so it waits for the loading's end.
  if (IsLoading()) {
    QTimer::singleShot(100, this, [this] { CloseWhenNotLoading(); });
    return;
  }
  closeAllowed_ = true;
  close();
  closeAllowed_ = false;
}

std::int64_t CMainFrame::OnCopyData(const win::WindowMessage& message) {
  if (message.data.empty()) return 1;
  raise();
  activateWindow();
  OpenInDocument(win::CopyDataText(message));
  return 1;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  // No worker may write into the temporary folder while it is emptied, or outlive the view.
  view_->StopSpreadWorkers();
  if (!closeAllowed_) {
    // The close command (close button, Alt+F4, OnCloseCommand).
    if (document_) document_->PrepareToClose();
    if (IsLoading()) {  // dropped while a document is being loaded
      event->ignore();
      return;
    }
  }
  closed_ = true;
  // Every close, also one that another program sends, writes the buffered usage records.
  if (document_) document_->FlushUsageLog();
  emit closing();
  event->accept();
}

void CMainFrame::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMaximized)) return;
  // Never maximised: maximise means the tool bar's full-screen state.
  QTimer::singleShot(0, this, [this] {
    setWindowState(windowState() & ~Qt::WindowMaximized);
    if (!toolBar_->IsFullScreen()) toolBar_->ToggleFullScreen();
  });
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  view_->CentreWaitPanel();
}

void CMainFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kReaderBackground);
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CMainFrame::mousePressEvent(QMouseEvent* event) {
  // The border lets the user size the window.
  const QPoint at = event->position().toPoint();
  Qt::Edges edges;
  if (at.x() < kBorder) edges |= Qt::LeftEdge;
  if (at.x() >= width() - kBorder) edges |= Qt::RightEdge;
  if (at.y() < kBorder) edges |= Qt::TopEdge;
  if (at.y() >= height() - kBorder) edges |= Qt::BottomEdge;
  if (edges && event->button() == Qt::LeftButton && windowHandle()) {
    windowHandle()->startSystemResize(edges);
    return;
  }
  QWidget::mousePressEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  event->acceptProposedAction();
  for (const QString& file : files) emit openFileRequested(file);
}

void CMainFrame::ChooseFileToOpen() {
  const std::string file = pagrin::ChooseDocumentFile(
      this, pagrin::kOpenFilter, document_ ? document_->DownloadFolder() : std::string());
  if (!file.empty()) emit openFileRequested(QString::fromStdString(file));
}

void CMainFrame::MoveFocusToPane(int step) {
  QWidget* panes[] = {toolBar_, view_, statusStrip_};
  int current = 1;
  for (int i = 0; i < 3; ++i)
    if (panes[i]->isAncestorOf(focusWidget()) || panes[i] == focusWidget()) current = i;
  panes[(current + step + 3) % 3]->setFocus();
}
