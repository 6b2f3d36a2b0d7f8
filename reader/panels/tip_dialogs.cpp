/*
 * Builds the two tips on one base: a modal dialog with word-wrapped text, the not-again box and a
 * default close button that accepts, with its width fixed at 480 pixels. The subclasses only
 * compose their text from the shared help strings and set an object name.
 */
#include "reader/panels/tip_dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "reader/panels/help_texts.h"

namespace pagrin {

TipDialog::TipDialog(QWidget* parent, const QString& caption, const QString& text)
    : QDialog(parent), box_(new QCheckBox(QStringLiteral("下次不再显示本秘密 ！"), this)) {
  setWindowTitle(caption);
  setModal(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(247, 243, 247));
  setPalette(colours);

  auto* label = new QLabel(text, this);
  label->setWordWrap(true);
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  close->setObjectName(QStringLiteral("button1001"));
  close->setDefault(true);
  box_->setObjectName(QStringLiteral("box21001"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Only a tick writes the flag, so ticking and then unticking still counts as not again.
  connect(box_, &QCheckBox::toggled, this, [this](bool checked) {
    if (checked) notAgain_ = true;
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 14);
  layout->addWidget(label);
  layout->addSpacing(8);
  auto* row = new QHBoxLayout;
  row->addWidget(box_);
  row->addStretch();
  row->addWidget(close);
  layout->addLayout(row);
  // Only the width is fixed; the height follows the layout and the wrapped text.
  setFixedWidth(480);
}

// The text is a heading line, the two page-turn lines, a blank line and the reading tip.
CDispMinPass::CDispMinPass(QWidget* parent)
    : TipDialog(parent, QStringLiteral("告诉您一个小秘密！"),
                QString::fromStdString(std::string("更加简单的翻页方式：\n") + help::kTurnLeft +
                                       "\n" + help::kTurnRight + "\n\n" + help::kReadingTip)) {
  setObjectName(QStringLiteral("tipTurn"));
}

// kDrag1 and kDrag2 are joined with no line break between them, so they form one sentence.
CDispMaxPass::CDispMaxPass(QWidget* parent)
    : TipDialog(parent, QStringLiteral("告诉您一个大秘密！"),
                QString::fromStdString(std::string("更加简单的放大/缩小/拖动方式：\n") +
                                       help::kZoomIn + "\n" + help::kZoomOut + "\n" + help::kDrag1 +
                                       help::kDrag2 + "\n\n" + help::kReadingTip)) {
  setObjectName(QStringLiteral("tipZoom"));
}

}  // namespace pagrin
