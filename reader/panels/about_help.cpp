/*
 * Builds a modeless help dialog: a column of word-wrapped text lines from the help texts, then a
 * row with a detailed-help button and a close button. Open makes and shows a new dialog on each
 * call. The dialog deletes itself when closed, so the pointer Open returns is valid only until the
 * user closes it. The detailed-help button passes the service's help page to OpenWebAddress, which
 * checks the address and tells the user if it cannot be opened.
 */
#include "reader/panels/about_help.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "reader/panels/desktop_open.h"
#include "reader/panels/help_texts.h"

namespace pagrin {
namespace {

// Each label is owned by parent, so the dialog frees it. When bold is set, the label keeps its
// current font and changes only the weight.
QLabel* Line(const std::string& text, QWidget* parent, bool bold = false) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setWordWrap(true);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

}  // namespace

CAboutHelp::CAboutHelp(QWidget* owner) : QDialog(owner) {
  using namespace help;
  setObjectName(QStringLiteral("aboutHelp"));
  // Closing the dialog frees it, so any pointer kept from Open dangles once the user closes the
  // panel.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("帮助"));
  QPalette colours = palette();
  // This is the same background colour that the advertising panels fill with.
  colours.setColor(QPalette::Window, QColor(247, 243, 247));
  setPalette(colours);

  auto* more = new QPushButton(QStringLiteral("更加详细的帮助"), this);
  more->setObjectName(QStringLiteral("button1001"));
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  close->setObjectName(QStringLiteral("button1002"));
  // As the default button, close is pressed when the user hits Enter.
  close->setDefault(true);
  connect(more, &QPushButton::clicked, this, [this] { OnMoreHelp(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 14);
  layout->setSpacing(6);
  layout->addWidget(Line(kOwnerLine, this, true));
  layout->addWidget(Line(kAddressLine, this));
  layout->addSpacing(6);
  layout->addWidget(Line(kReadingTip, this));
  layout->addSpacing(6);
  layout->addWidget(Line(kShortHelp, this, true));
  // Each key line joins the action's text and its key's text into one wrapped label.
  layout->addWidget(Line(std::string(kTurnLeft) + kTurnLeftKey, this));
  layout->addWidget(Line(std::string(kTurnRight) + kTurnRightKey, this));
  layout->addWidget(Line(std::string(kZoomIn) + kZoomKey, this));
  layout->addWidget(Line(std::string(kZoomOut) + kZoomKey, this));
  layout->addWidget(Line(std::string(kDrag1) + kDrag2 + kDragKey, this));
  layout->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(more);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // Only the width is fixed, so the wrapped lines decide the dialog's height.
  setFixedWidth(520);
}

CAboutHelp* CAboutHelp::Open(QWidget* owner) {
  auto* panel = new CAboutHelp(owner);
  panel->show();
  panel->raise();
  return panel;
}

void CAboutHelp::OnMoreHelp() { OpenWebAddress(kServiceHelpPage); }

}  // namespace pagrin
