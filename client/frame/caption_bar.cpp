/*
 * Builds the caption bar's children, keeps the buttons against the right edge on every resize, and
 * forwards the mouse from the drag area to the window's hooks. The constructor checks the hooks,
 * then builds the tiled background, the icon, the caption text and five picture buttons, and
 * finally filters the three drag-area labels. eventFilter maps each label's mouse position into
 * bar coordinates before calling a hook. ShowMaximisedLook copies the pictures of one of the two
 * hidden buttons onto the visible maximise button.
 */
#include "client/frame/caption_bar.h"

#include <QLabel>
#include <QMouseEvent>

#include <utility>

#include "client/base/required_hooks.h"
#include "client/frame/picture_button.h"

namespace harrowen {

namespace {

constexpr int kButtonWidth = 19;

}  // namespace

CaptionBar::CaptionBar(int height, const QString& caption, CaptionHooks hooks, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)) {
  RequireHooks("CaptionBar", {{"onMouseDown", bool(hooks_.onMouseDown)},
                              {"onMouseMove", bool(hooks_.onMouseMove)},
                              {"onMouseUp", bool(hooks_.onMouseUp)},
                              {"onDoubleClick", bool(hooks_.onDoubleClick)}});
  setFixedHeight(height);
  Image1 = new QLabel(this);
  Image1->setAutoFillBackground(true);
  QPalette tiled = Image1->palette();
  tiled.setBrush(QPalette::Window, QBrush(CaptionBackground(height)));
  Image1->setPalette(tiled);

  Image3 = new QLabel(this);
  Image3->setPixmap(SmallIcon());
  Image3->setGeometry(4, (height - 16) / 2, 16, 16);

  Label1 = new QLabel(caption, this);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  QPalette white = Label1->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  Label1->setPalette(white);
  Label1->setWordWrap(true);  // a caption longer than the bar takes its two lines
  Label1->move(24, 0);

  // Bars at least 25 high get 19-pixel-high buttons; lower bars get buttons 5 pixels shorter than
  // the bar, so a 22-high bar gets 17.
  const QSize buttonSize(kButtonWidth, height >= 25 ? 19 : height - 5);
  auto makeButton = [&](CaptionGlyph glyph) {
    auto* button = new PictureButton(this);
    button->SetPictures(CaptionButtonPictures(glyph, buttonSize));
    return button;
  };
  SpeedButton1 = makeButton(CaptionGlyph::kMinimise);
  SpeedButton2 = makeButton(CaptionGlyph::kMaximise);
  SpeedButton3 = makeButton(CaptionGlyph::kClose);
  SpeedButton4 = makeButton(CaptionGlyph::kRestore);
  SpeedButton5 = makeButton(CaptionGlyph::kMaximise);
  SpeedButton4->hide();
  SpeedButton5->hide();

  for (QWidget* dragArea : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Label1),
                            static_cast<QWidget*>(Image3)})
    dragArea->installEventFilter(this);
  PlaceButtons();
}

void CaptionBar::ShowMaximisedLook(bool maximised) {
  SpeedButton2->SetPictures((maximised ? SpeedButton4 : SpeedButton5)->Pictures());
}

void CaptionBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceButtons();
}

void CaptionBar::PlaceButtons() {
  const int w = width();
  Image1->setGeometry(rect());
  // The text stops 26 pixels short of the first button, and the buttons sit at 67, 46 and 25 from
  // the right; on a 400-wide bar the text gets 307 pixels and the buttons start at 333, 354 and
  // 375.
  Label1->resize(std::max(0, w - 67 - 26), height());
  const int top = (height() - SpeedButton1->height()) / 2;
  SpeedButton1->move(w - 67, top);
  SpeedButton2->move(w - 46, top);
  SpeedButton3->move(w - 25, top);
}

bool CaptionBar::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Presses, moves, releases and double-clicks on the drag area are all consumed, so the
      // labels never handle them; each position is mapped from the watched label into the bar.
      hooks_.onMouseDown(mouse->button(), widget->mapTo(this, mouse->position().toPoint()));
      return true;
    }
    case QEvent::MouseMove:
      hooks_.onMouseMove(
          widget->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()));
      return true;
    case QEvent::MouseButtonRelease:
      hooks_.onMouseUp();
      return true;
    case QEvent::MouseButtonDblClick:
      hooks_.onDoubleClick();
      return true;
    default:
      return false;
  }
}

}  // namespace harrowen
