/*
 * Builds the pop-up ad window around a COM advertising control. A caption bar's hooks drag,
 * minimise, maximise and close the window, which holds a white panel that embeds the control's own
 * window. SetUp starts the control and sizes the window, and ShowPopup shows it; a 10 ms timer
 * then raises the caption's text and icon. Closing tells the control to quit first. Without the
 * control the panel stays empty and the control calls are skipped.
 */
#include "client/notices/popup_ad_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "client/frame/caption_bar.h"
#include "client/frame/picture_button.h"
#include "platform/adctl/adctl_interface.h"

namespace {

constexpr char kCaption[] = "欢迎使用Tessaly";
constexpr int kTitleBarHeight = 22;
// The query by which the control knows the pop-up among its hosts.
constexpr char kPopupQuery[] = "BN=POPU&BD=POPU&BI=POPU";

}  // namespace

TForm5::TForm5(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      control_(com::CreateInstance(adctl::kControlClsid)) {
  setWindowTitle(QString::fromUtf8(kCaption));
  QPalette frame = palette();
  frame.setColor(QPalette::Window, QColor(49, 97, 181));
  setPalette(frame);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 1, 3, 3);  // the frame strips and the top line
  layout->setSpacing(0);
  Panel2 = new harrowen::CaptionBar(
      kTitleBarHeight, QString::fromUtf8(kCaption),
      {[this](Qt::MouseButton button, QPoint at) { Image1MouseDown(button, at); },
       [this](QPoint at) { Image1MouseMove(at); }, [this] { Image1MouseUp(); },
       [this] { SpeedButton2Click(); }},
      this);
  layout->addWidget(Panel2);
  Panel1 = new QWidget(this);
  Panel1->setAutoFillBackground(true);
  QPalette white = Panel1->palette();
  white.setColor(QPalette::Window, Qt::white);
  Panel1->setPalette(white);
  layout->addWidget(Panel1, 1);
  if (auto* window = com::As<IControlWindow>(control_.get())) {
    auto* hold = new QVBoxLayout(Panel1);
    hold->setContentsMargins(0, 0, 0, 0);
    hold->addWidget(window->CreateControlWindow(Panel1));
  }

  connect(Panel2->SpeedButton1, &QAbstractButton::clicked, this, &TForm5::SpeedButton1Click);
  connect(Panel2->SpeedButton2, &QAbstractButton::clicked, this, &TForm5::SpeedButton2Click);
  connect(Panel2->SpeedButton3, &QAbstractButton::clicked, this, &TForm5::SpeedButton3Click);

  Timer1.setInterval(10);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, &TForm5::Timer1Timer);

  // The margins add 3+3 pixels across and 1+3 down. The control's panel gets 792x573 under the
  // 22-pixel bar, 798 by 599 in all.
  resize(792 + 6, 573 + kTitleBarHeight + 4);
  CentreOnScreen();
}

TForm5::~TForm5() = default;

_DKXFFirstGG_OCX* TForm5::Control() const { return com::As<_DKXFFirstGG_OCX>(control_.get()); }

void TForm5::CentreOnScreen() {
  // Centres on the primary screen's whole geometry, not its available area. Without a screen, the
  // window stays where it is.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void TForm5::SetUp(const std::string& configFile, int width, int height) {
  if (auto* control = Control())
    control->InitSys(adctl::kHostIdentifier, configFile, kPopupQuery, "");
  // The window is resized before centring again, since the centre depends on the new size.
  resize(width, height);
  CentreOnScreen();
}

void TForm5::ShowPopup() {
  show();
  Timer1.start();
}

void TForm5::Timer1Timer() {
  Timer1.stop();
  Panel2->Label1->raise();
  Panel2->Image3->raise();
  Panel2->Label1->update();
  Panel2->Image3->update();
}

void TForm5::Image1MouseDown(Qt::MouseButton button, QPoint inBar) {
  // A drag begins only with the left button on a window that is not maximised. dragStart_ is kept
  // in the bar's coordinates.
  dragging_ = button == Qt::LeftButton && !isMaximized();
  if (dragging_) dragStart_ = inBar;
}

void TForm5::Image1MouseMove(QPoint inBar) {
  if (!dragging_ || isMaximized()) return;
  // The bar moves with the window, so the pointer's offset from its press point is the step. A
  // press at (100,10) and a move to (130,25) move the window by (30,15).
  move(pos() + inBar - dragStart_);
}

void TForm5::SpeedButton1Click() { showMinimized(); }

void TForm5::SpeedButton2Click() {
  if (isMinimized()) {
    // While the window is minimised, the button is only repainted and the window's state is left
    // alone.
    Panel2->SpeedButton2->update();
  } else if (isMaximized()) {
    showNormal();
    Panel2->ShowMaximisedLook(false);
  } else {
    showMaximized();
    Panel2->ShowMaximisedLook(true);
  }
}

void TForm5::SpeedButton3Click() {
  if (auto* control = Control()) control->QuitSys("", "", "", "");
  close();
}
