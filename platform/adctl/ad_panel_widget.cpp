#include "platform/adctl/ad_panel_widget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace adctl {

AdPanelWidget::AdPanelWidget(QWidget* parent)
    : QWidget(parent),
      page_(new QTextBrowser(this)),
      line_(new QLabel(this)),
      option_(new QCheckBox(this)),
      accept_(new QPushButton(QStringLiteral("确定"), this)),
      cancel_(new QPushButton(QStringLiteral("取消"), this)) {
  setObjectName(QStringLiteral("adPanel"));
  page_->setObjectName(QStringLiteral("page"));
  page_->setOpenLinks(false);
  page_->setOpenExternalLinks(false);
  line_->setObjectName(QStringLiteral("line"));
  option_->setObjectName(QStringLiteral("option"));
  accept_->setObjectName(QStringLiteral("accept"));
  cancel_->setObjectName(QStringLiteral("cancel"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(option_);
  buttons->addStretch();
  buttons->addWidget(accept_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_, 1);
  layout->addWidget(line_);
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
  Show(Mode::kEmpty, {}, false);
}

void AdPanelWidget::Show(Mode mode, const std::string& page, bool html, const std::string& line,
                         const std::string& optionText, bool optionChecked) {
  mode_ = mode;
  const QString text = QString::fromStdString(page);
  if (html) {
    page_->setHtml(text);
  } else {
    page_->setPlainText(text);
  }
  const bool interactive = mode == Mode::kCut || mode == Mode::kSettings;
  line_->setText(QString::fromStdString(line));
  line_->setVisible(interactive);
  {
    const QSignalBlocker quiet(option_);
    option_->setText(QString::fromStdString(optionText));
    option_->setChecked(optionChecked);
  }
  option_->setVisible(interactive);
  accept_->setVisible(interactive);
  cancel_->setVisible(interactive);
}

}  // namespace adctl
