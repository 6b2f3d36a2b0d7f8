/*
 * Creates all its child widgets once; each Show call then decides from the content's mode which of
 * them are visible and what they hold. Clicks and option toggles go out through the on-callbacks
 * when these are set. The widget itself keeps only two things: the current picture, rescaled on
 * every resize, and the settings name that EditedSettings returns with the form's values.
 */
#include "platform/adctl/ad_panel_widget.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace adctl {
namespace {

// The reader's background colour, behind the pages.
const QColor kBackground(247, 243, 247);
// The page's height beside the clipping and settings panels' own parts.
constexpr int kPageLinesHeight = 48;

template <class Box>
Box* NumberBox(QWidget* parent, const char* name, double low, double high) {
  // The box belongs to parent. In the constructor that parent is form_, which works because form_
  // is declared, and so built, before the boxes.
  auto* box = new Box(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(low, high);
  return box;
}

}  // namespace

// The ranges clamp what Show puts in: a zoom of 1200 shows as 1000, and EditedSettings then
// returns 1000.
AdPanelWidget::AdPanelWidget(QWidget* parent)
    : QWidget(parent),
      page_(new QTextBrowser(this)),
      pictureLabel_(new QLabel(this)),
      line_(new QLabel(this)),
      form_(new QWidget(this)),
      zoom_(NumberBox<QSpinBox>(form_, "zoom", 100, 1000)),
      gamma_(NumberBox<QDoubleSpinBox>(form_, "gamma", 0.1, 5.0)),
      contrast_(NumberBox<QSpinBox>(form_, "contrast", -100, 100)),
      brightness_(NumberBox<QSpinBox>(form_, "brightness", -100, 100)),
      option_(new QCheckBox(this)),
      accept_(new QPushButton(QStringLiteral("确定"), this)),
      cancel_(new QPushButton(QStringLiteral("取消"), this)) {
  setObjectName(QStringLiteral("adPanel"));
  page_->setObjectName(QStringLiteral("page"));
  // Links are not followed, so clicking one leaves the page in place.
  page_->setOpenLinks(false);
  page_->setOpenExternalLinks(false);
  page_->setFrameShape(QFrame::NoFrame);
  QPalette palette = page_->palette();
  palette.setColor(QPalette::Base, kBackground);
  page_->setPalette(palette);
  pictureLabel_->setObjectName(QStringLiteral("picture"));
  pictureLabel_->setAlignment(Qt::AlignCenter);
  pictureLabel_->setMinimumSize(1, 1);
  // With an ignored size policy, the pixmap does not push the layout wider or taller; ShowPicture
  // fits it to whatever room the label gets.
  pictureLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  line_->setObjectName(QStringLiteral("line"));
  line_->setAlignment(Qt::AlignCenter);
  form_->setObjectName(QStringLiteral("settings"));
  option_->setObjectName(QStringLiteral("option"));
  accept_->setObjectName(QStringLiteral("accept"));
  cancel_->setObjectName(QStringLiteral("cancel"));

  zoom_->setSuffix(QStringLiteral(" %"));
  zoom_->setSingleStep(10);
  gamma_->setDecimals(2);
  gamma_->setSingleStep(0.1);
  auto* fields = new QFormLayout(form_);
  fields->addRow(QStringLiteral("最大放大比例："), zoom_);
  fields->addRow(QStringLiteral("伽马值："), gamma_);
  fields->addRow(QStringLiteral("对比度："), contrast_);
  fields->addRow(QStringLiteral("亮度："), brightness_);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(option_);
  buttons->addStretch();
  buttons->addWidget(accept_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // With stretch 1 against 3, spare height goes to the picture three times as much as to the page.
  layout->addWidget(page_, 1);
  layout->addWidget(pictureLabel_, 3);
  layout->addWidget(line_);
  layout->addWidget(form_);
  layout->addLayout(buttons);

  connect(accept_, &QPushButton::clicked, this, [this] {
    if (onAccept) onAccept();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (onCancel) onCancel();
  });
  connect(option_, &QCheckBox::toggled, this, [this](bool checked) {
    if (onOption) onOption(checked);
  });
  // Starts empty: with kEmpty mode and no page, every part is hidden.
  Show({});
}

void AdPanelWidget::Show(const Content& content) {
  mode_ = content.mode;
  const QString text = QString::fromStdString(content.page);
  if (content.html) {
    page_->setHtml(text);
  } else {
    page_->setPlainText(text);
  }
  // An empty page is no white sheet: the panel's own parts take the room; beside them the
  // page is a few lines at the top.
  const bool interactive = mode_ == Mode::kCut || mode_ == Mode::kSettings;
  // In page mode the browser stays even when the page is empty; in the other modes an empty page
  // hides it.
  page_->setVisible(!content.page.empty() || mode_ == Mode::kPage);
  page_->setMaximumHeight(interactive ? kPageLinesHeight : QWIDGETSIZE_MAX);

  // A picture is kept only in clipping mode, so any other mode clears a former one.
  picture_ = mode_ == Mode::kCut ? content.picture : QImage();
  pictureLabel_->setVisible(!picture_.isNull());
  ShowPicture();
  line_->setText(QString::fromStdString(content.line));
  line_->setVisible(interactive && !content.line.empty());

  // When not editing, the boxes and settingsName_ keep the values of the last settings content.
  const bool editing = mode_ == Mode::kSettings && content.settings;
  form_->setVisible(editing);
  if (editing) {
    settingsName_ = content.settings->name;
    zoom_->setValue(content.settings->zoom);
    gamma_->setValue(content.settings->gamma);
    contrast_->setValue(content.settings->contrast);
    brightness_->setValue(content.settings->brightness);
  }
  {
    // Without the blocker, setting the box from the content would fire toggled and so onOption. In
    // clipping mode that would change the shared repeat flag and tell the host again.
    const QSignalBlocker quiet(option_);
    option_->setText(QString::fromStdString(content.optionText));
    option_->setChecked(content.optionChecked);
  }
  option_->setVisible(interactive);
  accept_->setVisible(interactive);
  cancel_->setVisible(interactive);
}

ReadingSettings AdPanelWidget::EditedSettings() const {
  // The name is the one last shown and cannot be edited; the numbers are the boxes' current
  // values, already clamped to their ranges.
  return {settingsName_, zoom_->value(), gamma_->value(), contrast_->value(), brightness_->value()};
}

void AdPanelWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Each new size rescales from the kept full-size image, so repeated resizes lose no detail.
  ShowPicture();
}

void AdPanelWidget::ShowPicture() {
  if (picture_.isNull()) {
    pictureLabel_->clear();
    return;
  }
  // Never larger than the picture itself, else as large as the room allows.
  const QSize room = pictureLabel_->size().boundedTo(picture_.size());
  // room is empty before the label is laid out, and then the picture keeps its own size. An
  // 800×600 picture in a 400×400 label gives a 400×300 pixmap; in a 1000×1000 label it stays
  // 800×600.
  pictureLabel_->setPixmap(QPixmap::fromImage(picture_.scaled(
      room.isEmpty() ? picture_.size() : room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace adctl
