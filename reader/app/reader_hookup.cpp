/*
 * Joins the reading view to the tool bar and the status strip. ReaderCommands calls are forwarded
 * to CPagrinView or to the document it holds, and each document query falls back to an empty value
 * when there is no document. As ClipHost it lends the view's images to the single ClipSession and
 * locks the bars while the clipping panel works; as ViewClipHandler it passes view mouse events to
 * that session. The view's signals switch the bars between their waiting and ready states, and the
 * event filter hands posted system commands to the session together with a freshly built
 * ClipContext.
 */
#include "reader/app/reader_hookup.h"

#include <QKeySequence>
#include <QShortcut>

#include "reader/app/bars_hookup.h"
#include "reader/app/pagrin_view.h"
#include "reader/app/statu_ex.h"
#include "reader/app/tool_bar_logic.h"
#include "reader/app/tool_ex.h"
#include "reader/clip/clip_file.h"
#include "reader/clip/print_display.h"
#include "reader/document/pagrin_doc.h"
#include "reader/panels/sys_command.h"
#include "reader/spreads/spread_worker.h"

namespace {

// The tool bar's previous and next buttons right-click this far left and right of the
// middle of the view, at this height.
constexpr int kTurnClickOffset = 100;
constexpr int kTurnClickY = 100;

// A default-built settings object with static lifetime, so Settings() can hand out a reference
// even when there is no document.
const pagrin::ReaderSettings& NoSettings() {
  static const pagrin::ReaderSettings settings;
  return settings;
}

}  // namespace

ReaderHookup::ReaderHookup(CPagrinView& view, CToolEx& toolBar, CStatuEx& statusStrip,
                           std::function<bool(const std::string&)> open)
    : QObject(),
      view_(view),
      toolBar_(toolBar),
      strip_(statusStrip),
      open_(std::move(open)),
      clip_(std::make_unique<pagrin::ClipSession>(&view, *this)) {
  // clip_ is already built by the initialiser list at this point, so the session exists before the
  // bars or the view are given this object.
  ConnectBars(toolBar_, strip_, this);
  view_.SetClipHandler(this);
  // The filter is what catches the clipping panel's system commands posted to the view.
  view_.installEventFilter(this);
  connect(&view_, &CPagrinView::navigationDisabled, this, [this] { OnNavigationDisabled(); });
  connect(&view_, &CPagrinView::navigationEnabled, this,
          [this](int spreadCount) { OnNavigationEnabled(spreadCount); });
  connect(&view_, &CPagrinView::currentSpreadChanged, this,
          [this](int index) { strip_.SetCurrentSpread(index); });
  // The shortcut's parent is the view's window, so Qt deletes it with that window.
  auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), view_.window());
  connect(print, &QShortcut::activated, this,
          [this] { pagrin::PrintWithDialog(&view_, view_.DisplayBuffer(), view_.size()); });
}

// Leaves the view and the tool bar without a pointer to this object.
ReaderHookup::~ReaderHookup() {
  view_.SetClipHandler(nullptr);
  toolBar_.Connect(nullptr);
}

void ReaderHookup::OnNavigationDisabled() {
  toolBar_.DisableNavigation(false);
  strip_.ResetStrip();
}

void ReaderHookup::OnNavigationEnabled(int spreadCount) {
  // TopConfig is read from the document that has just been shown.
  toolBar_.EnableNavigation(Settings().TopConfig, false);
  strip_.OnDocumentReady(spreadCount);
}

QSize ReaderHookup::ViewSize() const {
  // The size comes from the document's state rather than the widget; without a document it is a
  // default QSize.
  const CPagrinDoc* document = view_.Document();
  if (!document) return {};
  return {document->State().ViewWidth, document->State().ViewHeight};
}

pagrin::ClipContext ReaderHookup::CurrentClipContext() const {
  pagrin::ClipContext context;
  const CPagrinDoc* document = view_.Document();
  if (!document) return context;
  const pagrin::ReaderSettings& settings = document->Settings();
  const pagrin::ReaderState& state = document->State();
  context.cutConfig = settings.CutConfig;
  context.clipFolder = pagrin::ClipFolder(settings.file);
  context.bn = document->PublicationName();
  context.bd = document->IssueDate();
  context.spreadIndex = state.CurrentSpreadIndex.load();
  context.maxZoomFactor = state.MaxZoomFactor;
  context.viewSize = ViewSize();
  // SpreadHold is kept while the ready flag and the image are read; maxZoomSize stays default
  // until that image is ready.
  if (pagrin::SpreadRecord* spread = state.CurrentSpread) {
    pagrin::SpreadHold hold(*spread);
    if (spread->images.maxZoomReady) context.maxZoomSize = spread->images.maxZoomImage.size();
  }
  return context;
}

bool ReaderHookup::Print(QPrinter& printer) const {
  return pagrin::PrintDisplay(printer, view_.DisplayBuffer(), view_.size());
}

// ReaderCommands.

void ReaderHookup::PreviousSpread() {
  // Example: ViewWidth 1000 gives a right-click at (400, 100) here and at (600, 100) in
  // NextSpread.
  view_.OnRightButtonDown({ViewSize().width() / 2 - kTurnClickOffset, kTurnClickY});
}

void ReaderHookup::NextSpread() {
  view_.OnRightButtonDown({ViewSize().width() / 2 + kTurnClickOffset, kTurnClickY});
}

bool ReaderHookup::JumpToSpread(int spreadIndex) { return view_.JumpToSpread(spreadIndex); }

void ReaderHookup::StepZoomIn() { view_.StepZoomIn(); }

void ReaderHookup::StepZoomOut() { view_.StepZoomOut(); }

void ReaderHookup::StartClipping(pagrin::ClipShape shape) {
  // Zooming out first means the clip is drawn over the fit image.
  view_.LeaveZoom();
  clip_->Start(shape);
}

void ReaderHookup::SendClippingToPanel() {
  // The maximum-zoom size is wanted as it is once ready.
  view_.WaitForMaxZoomImage();
  // The context is built only after the wait, so it carries the finished image's size.
  clip_->SendToPanel(CurrentClipContext());
}

void ReaderHookup::OpenDocument(const std::string& path) {
  // Nothing happens without an open operation, and its bool result is dropped.
  if (open_) open_(path);
}

std::string ReaderHookup::DownloadFolder() const {
  return view_.Document() ? view_.Document()->DownloadFolder() : std::string();
}

const pagrin::ReaderSettings& ReaderHookup::Settings() const {
  return view_.Document() ? view_.Document()->Settings() : NoSettings();
}

pagrin::OpenIssue ReaderHookup::Issue() const {
  const CPagrinDoc* document = view_.Document();
  if (!document) return {};
  return {document->PublicationName(), document->IssueDate(), document->IssueId(),
          document->SettingsText()};
}

void ReaderHookup::SetZoomAnimation(const std::string& bInZoon) { view_.SetZoomAnimation(bInZoon); }

void ReaderHookup::SettingsPanelOpen(bool open) {
  if (CPagrinDoc* document = view_.Document()) document->HoldSettingsFile(open);
}

// ClipHost.

QImage ReaderHookup::ClipFitImage() { return view_.FitImage(); }

QImage ReaderHookup::ClipMaxZoomImage() { return view_.MaxZoomImage(); }

void ReaderHookup::ShowClipDisplay(const QImage& image) { view_.ShowImage(image); }

void ReaderHookup::EndClipDisplay() { view_.ShowImage(view_.FitImage()); }

// While locked the view takes no input and the strip is reset. Unlocking restores the strip's
// count and current spread from the document's state; SetSpreadCount also re-enables the strip's
// buttons and restarts its notice timer.
void ReaderHookup::LockForClipPanel(bool locked) {
  view_.setEnabled(!locked);
  if (locked) {
    toolBar_.DisableNavigation(true);
    strip_.ResetStrip();
    return;
  }
  toolBar_.EnableNavigation("", true);
  if (const CPagrinDoc* document = view_.Document()) {
    strip_.SetSpreadCount(static_cast<int>(document->State().Spreads.size()));
    strip_.SetCurrentSpread(document->State().CurrentSpreadIndex.load());
  }
}

// Presses the tool bar's clip command as if its button had been clicked.
void ReaderHookup::PressClipButton() { toolBar_.OnCommand(pagrin::toolbar::kClip); }

void ReaderHookup::ReopenClipMenu() { toolBar_.ShowClipMenu(); }

// ViewClipHandler.

bool ReaderHookup::IsClipping() const { return clip_->IsClipping(); }

void ReaderHookup::LeaveClipping() { clip_->Cancel(); }

void ReaderHookup::OnClipMouse(QEvent::Type type, QPoint point) {
  // Only press, move and release reach the session; move and release also get the document's view
  // size. Other event types are ignored.
  switch (type) {
    case QEvent::MouseButtonPress:
      clip_->MouseDown(point);
      break;
    case QEvent::MouseMove:
      clip_->MouseMove(point, ViewSize());
      break;
    case QEvent::MouseButtonRelease:
      clip_->MouseUp(point, ViewSize());
      break;
    default:
      break;
  }
}

bool ReaderHookup::eventFilter(QObject* watched, QEvent* event) {
  // Only events on the view that carry a nonzero system-command code are consumed, and the
  // session's result decides whether they stop here. Everything else takes the normal route.
  if (watched == &view_)
    if (const int code = pagrin::SysCommandCode(event))
      return clip_->HandleSysCommand(code, CurrentClipContext());
  return QObject::eventFilter(watched, event);
}
