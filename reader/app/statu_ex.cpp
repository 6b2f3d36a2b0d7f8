/*
 * Draws and drives the status strip at the bottom of the frame. SliderState and NoticeRotation
 * hold the arithmetic. This widget turns mouse input into spread jumps through ReaderCommands and
 * paints the track, thumb, counters and notice line. A single QTimer both rotates the notices and
 * makes the resume jump once per document. Page buttons go through the tool bar when there is one.
 * The settings panel's closing arrives as a posted system command handled in event(). Until
 * Connect is called, most actions do nothing because commands_ is null.
 */
#include "reader/app/statu_ex.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/adctl/adctl_interface.h"
#include "reader/app/button_art.h"
#include "reader/app/image_button.h"
#include "reader/app/reader_commands.h"
#include "reader/app/tool_bar_logic.h"
#include "reader/app/tool_ex.h"
#include "reader/document/c_numbers.h"
#include "reader/panels/desktop_open.h"
#include "reader/panels/reader_fonts.h"
#include "reader/panels/set_read.h"
#include "reader/panels/sys_command.h"

using pagrin::CImageButton;

namespace {

// These ids are also the commands TurnPage passes to the tool bar's OnCommand, and Button finds
// each button by the child name "button" plus its id.
constexpr int kPreviousButton = 1002;
constexpr int kNextButton = 1003;
constexpr int kSettingsButton = 1004;
// The strip is too narrow for the buttons below a + 531.
constexpr int kButtonsRoom = 531;

const QColor kCounterColour(163, 156, 162);
const QColor kNoticeColour(3, 3, 253);

// Text whose cell's top-left corner is at (x, y), as the window system draws it.
void DrawTextAt(QPainter& painter, int x, int y, const QString& text) {
  // Qt places text by its baseline, so adding the ascent puts the top of the text cell at y.
  painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

}  // namespace

CStatuEx::CStatuEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("statusStrip"));
  setFixedHeight(kHeight);
  setMouseTracking(true);
  // The three numbers are the hover, normal and pressed art passed to SetBitmaps.
  AddButton(kPreviousButton, 2139, 2137, 2138)->setToolTip(QStringLiteral("上一版"));
  AddButton(kNextButton, 2140, 2141, 2142)->setToolTip(QStringLiteral("下一版"));
  AddButton(kSettingsButton, 3141, 3140, 3142)->setToolTip(QStringLiteral("阅读设置"));
  noticeTimer_.setSingleShot(true);
  noticeTimer_.callOnTimeout(this, [this] { NoticeTimerProc(); });
  slider_.SetClientWidth(width());
  // The strip starts with no document: slider at 0, buttons disabled, timer stopped.
  ResetStrip();
}

// The QPointer is null once the panel has gone, so this deletes only a live panel.
CStatuEx::~CStatuEx() { delete settingsPanel_.data(); }

CImageButton* CStatuEx::AddButton(int id, int hover, int normal, int pressed) {
  auto* button = new CImageButton(id, this);
  button->SetBitmaps(hover, normal, pressed);
  connect(button, &CImageButton::clicked, this, [this, id] {
    if (id == kSettingsButton) {
      OnSettingsButton();
    } else {
      TurnPage(id);
    }
  });
  return button;
}

CImageButton* CStatuEx::Button(int id) const {
  return findChild<CImageButton*>(QStringLiteral("button%1").arg(id), Qt::FindDirectChildrenOnly);
}

void CStatuEx::Connect(pagrin::ReaderCommands* commands, CToolEx* toolBar) {
  commands_ = commands;
  toolBar_ = toolBar;
  ReloadNotices();
}

void CStatuEx::TurnPage(int command) {
  // The same as the tool bar's buttons: the page-turn tip, then the turn.
  if (toolBar_) {
    toolBar_->OnCommand(command);
  } else if (commands_) {
    // Without a tool bar the turn goes straight to the view, with no page-turn tip.
    command == kPreviousButton ? commands_->PreviousSpread() : commands_->NextSpread();
  }
}

void CStatuEx::OnDocumentReady(int spreadCount) {
  // Only arms the jump; the next timer tick makes it, after the 2000 ms first delay that
  // SetSpreadCount sets.
  resumePending_ = commands_ && commands_->Settings().BReadPos != "0";
  SetSpreadCount(spreadCount);
}

void CStatuEx::SetSpreadCount(int count) {
  slider_.SetCount(count);
  // Recomputes the thumb with the new step. Example: index 3 with the count going from 5 to 12
  // moves the position from 3 × 68.75 = 206.25 to 3 × 25 = 75.
  slider_.SetIndex(slider_.index());
  SetButtonsEnabled(true);
  update();
  noticeTimer_.start(kFirstNoticeMs);
}

void CStatuEx::SetCurrentSpread(int index) {
  slider_.SetIndex(index);
  update();
}

void CStatuEx::ResetStrip() {
  slider_.Reset();
  dragging_ = false;
  dragIndex_.reset();
  SetButtonsEnabled(false);
  update();
  noticeTimer_.stop();
}

void CStatuEx::SetButtonsEnabled(bool enabled) {
  for (int id : {kPreviousButton, kNextButton, kSettingsButton}) Button(id)->setEnabled(enabled);
}

void CStatuEx::ReloadNotices() {
  notices_.Load(commands_ ? commands_->Settings().StatuIni : std::string());
  update();
}

void CStatuEx::NoticeTimerProc() {
  noticeTimer_.stop();
  // Repaints only the notice area; max with 0 gives an empty rectangle on a strip too narrow for
  // notices.
  if (notices_.Tick()) update(QRect(0, 0, std::max(NoticeRightLimit(), 0), kHeight));
  // Once per opened document: back to where the last reading of this issue stopped.
  if (resumePending_ && commands_) {
    resumePending_ = false;
    const pagrin::ReaderSettings& settings = commands_->Settings();
    // The jump is made only when the open issue's id equals ReadName. The flag is already cleared,
    // so a refused jump is not retried.
    if (commands_->Issue().BI == settings.ReadName)
      commands_->JumpToSpread(pagrin::AtoI(settings.ReadPagePos));
  }
  // Every later tick follows after 5000 ms.
  noticeTimer_.start(kNoticeMs);
}

void CStatuEx::OnSettingsButton() {
  // Deleting an earlier panel fires its destroyed handler, which reports false, before the new
  // panel reports true.
  delete settingsPanel_.data();
  settingsPanel_ = new pagrin::CSetRead(this);
  settingsPanel_->SetNotifyWindow(this);
  // Its control writes SetRead.ini: the reader's own stores wait until it has gone.
  if (commands_) commands_->SettingsPanelOpen(true);
  connect(settingsPanel_, &QObject::destroyed, this, [this] {
    if (commands_) commands_->SettingsPanelOpen(false);
  });
  const QPoint centre = mapToGlobal(QPoint(width() / 2, 0));
  // Centred over the strip in global coordinates, its bottom 8 pixels above the strip's top.
  settingsPanel_->move(centre - QPoint(settingsPanel_->width() / 2, settingsPanel_->height() + 8));
  settingsPanel_->show();
  settingsPanel_->raise();
  auto* control = settingsPanel_->Control();
  if (!control || !commands_) return;
  const pagrin::ReaderSettings& settings = commands_->Settings();
  control->SetReadInitSys(adctl::kSettingsIdentifier, settings.SetConfig,
                          commands_->Issue().readingState, settings.file);
}

void CStatuEx::OnSettingsClosed() {
  if (!settingsPanel_) return;
  // Any value other than kSettingsUnchanged becomes the new BInZoon. The delete that follows fires
  // destroyed, which reports the panel gone.
  const std::string value = settingsPanel_->FirstText();
  if (value != adctl::kSettingsUnchanged && commands_) commands_->SetZoomAnimation(value);
  delete settingsPanel_.data();
}

bool CStatuEx::event(QEvent* event) {
  if (pagrin::SysCommandCode(event) == pagrin::kSysSettingsClosed) {
    OnSettingsClosed();
    return true;
  }
  return QWidget::event(event);
}

void CStatuEx::LayOutButtons() {
  // Example: width 1000 gives a = 348; since 1000 ≥ 879, the buttons show at x 731, 795 and 859,
  // each 64 × 20.
  const int a = slider_.a();
  const bool room = width() >= a + kButtonsRoom;
  const int xs[] = {a + 383, a + 447, a + 511};
  const int ids[] = {kPreviousButton, kNextButton, kSettingsButton};
  for (int i = 0; i < 3; ++i) {
    Button(ids[i])->setGeometry(xs[i], 1, 64, 20);
    Button(ids[i])->setVisible(room);
  }
}

void CStatuEx::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The slider is resized first so that a() is current when the buttons are laid out.
  slider_.SetClientWidth(width());
  LayOutButtons();
}

// Without a document the counters stay empty ("第 版" without a number tells nothing); a
// document of one spread shows them without numbers, its slider resting.
QString CStatuEx::CurrentCounterText() const {
  if (slider_.count() < 1) return {};
  if (slider_.count() == 1) return QStringLiteral("第   版");
  // During a drag the counter follows the spread the thumb stands for; the index shown is
  // one-based.
  return QStringLiteral("第 %1 版").arg(dragIndex_.value_or(slider_.index()) + 1);
}

QString CStatuEx::CountCounterText() const {
  if (slider_.count() < 1) return {};
  if (slider_.count() == 1) return QStringLiteral("共   版");
  return QStringLiteral("共 %1 版").arg(slider_.count());
}

void CStatuEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  const int a = slider_.a();
  pagrin::art::PaintStripBackground(painter, QRect(0, 0, w, kHeight));
  pagrin::art::PaintStripLeftEnd(painter, QRect(0, 0, 20, kHeight));
  if (!toolBar_ || !toolBar_->IsFullScreen())
    pagrin::art::PaintSizeGrip(painter, QRect(w - 20, 0, 20, 20));
  pagrin::art::PaintSliderTrack(painter, QRect(a, 2, pagrin::SliderState::kTrackWidth, 16));
  pagrin::art::PaintSliderThumb(painter,
                                slider_.ThumbRect(dragging_ ? dragThumbX_ : slider_.thumbX()));

  painter.setFont(pagrin::SongFont(12));
  painter.setPen(kCounterColour);
  DrawTextAt(painter, a - 60, 5, CurrentCounterText());
  DrawTextAt(painter, a + 313, 5, CountCounterText());

  const int limit = NoticeRightLimit();
  // Drawn only when the area is wider than 5 pixels, and clipped to it, so a long notice is cut
  // off before the counters.
  if (limit > 5 && !notices_.line1().empty()) {
    painter.setClipRect(QRect(5, 0, limit - 5, kHeight));
    painter.setPen(kNoticeColour);
    DrawTextAt(painter, notices_.TextX(limit), 5, QString::fromStdString(notices_.line1()));
  }
}

void CStatuEx::JumpTo(int index) {
  // A refused jump (the spread has not arrived) leaves the slider where it was.
  if (commands_ && commands_->JumpToSpread(index)) slider_.SetIndex(index);
  update();
}

void CStatuEx::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  if (!slider_.Reacts(at)) return;
  if (slider_.OnThumb(at)) {
    dragging_ = true;
    dragStart_ = at;
    dragThumbX_ = slider_.thumbX();
    // The grab keeps move and release coming to the strip even when the pointer leaves it.
    grabMouse();
    return;
  }
  // A press beside the thumb moves one spread towards the press.
  JumpTo(slider_.StepTowards(at.x()));
}

void CStatuEx::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  setCursor(at.x() < NoticeRightLimit() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (!dragging_) return;
  dragThumbX_ = slider_.DraggedThumbX(at.x(), dragStart_.x());
  dragIndex_ = slider_.IndexForThumbX(dragThumbX_);
  update();
}

void CStatuEx::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const QPoint at = event->position().toPoint();
  // A release over the notice area opens the link whether or not a drag was going on.
  if (at.x() < NoticeRightLimit() && !notices_.line2().empty())
    pagrin::OpenWebAddress(notices_.line2());  // only http and https addresses
  if (!dragging_) return;
  releaseMouse();
  dragging_ = false;
  dragIndex_.reset();
  // The final spread is worked out again from the release point; thumbX_ has not changed during
  // the drag, so the grab offset still holds.
  JumpTo(slider_.IndexForThumbX(slider_.DraggedThumbX(at.x(), dragStart_.x())));
}
