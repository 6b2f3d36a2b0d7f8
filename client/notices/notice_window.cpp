/*
 * Draws and animates the single notice window. Popup places it one height below its resting place
 * and slides it up. A single-shot timer runs SlideAway after the slide and the stay, and SlideAway
 * slides the window down and hides it when done. CloseNotice stops both and drops a pending hide.
 * A mouse press closes the notice before the click hook runs.
 */
#include "client/notices/notice_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

#include "client/base/required_hooks.h"
#include "common/text_ops.h"

namespace harrowen {

namespace {

constexpr QSize kNoticeSize(220, 130);

// Labels let the mouse pass through, so a click on the text reaches the window's mousePressEvent.
QLabel* TextLabel(QWidget* parent, QColor colour, bool bold) {
  auto* label = new QLabel(parent);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  font.setBold(bold);
  label->setFont(font);
  QPalette ink = label->palette();
  ink.setColor(QPalette::WindowText, colour);
  label->setPalette(ink);
  label->setWordWrap(true);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

NoticeWindow::NoticeWindow(std::function<void()> onClick)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      onClick_(std::move(onClick)),
      slide_(this, "pos") {
  RequireHooks("NoticeWindow", {{"onClick", bool(onClick_)}});
  // Showing the notice does not activate it, so it does not take the focus from the window in use.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kNoticeSize);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 6, 10, 10);
  title_ = TextLabel(this, Qt::black, true);
  text_ = TextLabel(this, QColor(0, 0, 128), false);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(title_);
  layout->addSpacing(8);
  layout->addWidget(text_, 1);
  stay_.setSingleShot(true);
  connect(&stay_, &QTimer::timeout, this, &NoticeWindow::SlideAway);
}

NoticeWindow::~NoticeWindow() = default;

QPoint NoticeWindow::RestingPlace() const {
  const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen->availableGeometry();
  // availableGeometry leaves out the desktop's panels, and right() is the last pixel, hence the
  // +1. An area 1920 wide starting at 0 with a 220-wide notice gives x = 1920 - 220 = 1700.
  return {area.right() + 1 - width(), area.bottom() + 1 - height()};
}

void NoticeWindow::Popup(const QString& title, const QString& text) {
  // Stops the previous notice's timers and its pending hide, which would otherwise hide this
  // notice when its slide-up ends.
  CloseNotice();
  title_->setText(title);
  text_->setText(QString::fromStdString(kxw::ShownLineEnds(text.toStdString())));
  const QPoint rest = RestingPlace();
  slide_.setDuration(AnimateTime);
  slide_.setStartValue(rest + QPoint(0, height()));
  slide_.setEndValue(rest);
  move(rest + QPoint(0, height()));
  show();
  slide_.start();
  // The stay counts from the start of the slide: 500 + 6000 gives 6500 ms before it slides away.
  stay_.start(AnimateTime + StayTime);
}

void NoticeWindow::SlideAway() {
  slide_.stop();
  slide_.setDuration(AnimateTime);
  slide_.setStartValue(pos());
  slide_.setEndValue(pos() + QPoint(0, height()));
  // A one-shot connection, so the finish of the next slide-up does not hide the window.
  connect(&slide_, &QPropertyAnimation::finished, this, &QWidget::hide, Qt::SingleShotConnection);
  slide_.start();
}

void NoticeWindow::CloseNotice() {
  stay_.stop();
  slide_.stop();
  disconnect(&slide_, &QPropertyAnimation::finished, this, nullptr);
  hide();
}

QString NoticeWindow::Title() const { return title_->text(); }
QString NoticeWindow::Text() const { return text_->text(); }

void NoticeWindow::mousePressEvent(QMouseEvent*) {
  CloseNotice();
  onClick_();
}

void NoticeWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient back(0, 0, 0, height());
  back.setColorAt(0, QColor(214, 230, 250));
  back.setColorAt(1, QColor(250, 252, 255));
  painter.fillRect(rect(), back);
  painter.fillRect(QRect(0, 0, width(), 24), QColor(160, 196, 240));
  painter.setPen(QColor(49, 97, 181));
  // The 24-pixel band marks the title area. The border is pulled in by one pixel at the right and
  // bottom so it lies inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace harrowen
