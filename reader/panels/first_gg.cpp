/*
 * Builds the wait panel. It creates the advertising control by class id, embeds the control's
 * window when the control offers one, and lays a group box, a close button, a hidden ad button and
 * the progress label along the bottom. ShowProgress words its text through ProgressLine. The close
 * button tells the control to quit and then closes the panel. resizeEvent lays out every child
 * again from the client rectangle.
 */
#include "reader/panels/first_gg.h"

#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "platform/adctl/adctl_interface.h"

namespace pagrin {

FirstGG::FirstGG(QWidget* parent, int mode, const std::string& text)
    : QWidget(parent),
      mode_(mode),
      control_(com::CreateInstance(adctl::kControlClsid)),
      group_(new QGroupBox(this)),
      closeButton_(new QPushButton(QStringLiteral("× 关闭 返回阅读"), this)),
      adButton_(new QPushButton(QStringLiteral("￥此软件功能页 广告投放"), this)),
      progress_(new QLabel(this)) {
  setObjectName(QStringLiteral("waitPanel"));
  // So the close() in OnCloseButton also deletes the panel, once the deferred deletion is
  // processed.
  setAttribute(Qt::WA_DeleteOnClose);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(247, 243, 247));
  setPalette(colours);
  setAutoFillBackground(true);

  // Without this interface controlWindow_ stays null, and resizeEvent leaves the upper area empty.
  if (auto* window = com::As<IControlWindow>(control_.get())) {
    controlWindow_ = window->CreateControlWindow(this);
  }
  closeButton_->setObjectName(QStringLiteral("closeButton"));
  adButton_->setObjectName(QStringLiteral("adButton"));
  adButton_->hide();
  progress_->setObjectName(QStringLiteral("progressLine"));
  progress_->setAttribute(Qt::WA_TranslucentBackground);
  group_->lower();
  // In waiting mode the label stays empty until ShowProgress is called.
  if (mode_ == kMessage) progress_->setText(QString::fromStdString(text));
  connect(closeButton_, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

FirstGG::~FirstGG() = default;

std::string FirstGG::ProgressLine(int value, const std::string& text) {
  if (!text.empty()) return text;
  if (value >= 0) return "正在缓冲数据 " + std::to_string(value) + " % ，请等待......";
  return {};
}

void FirstGG::ShowProgress(int value, const std::string& text) {
  progress_->setText(QString::fromStdString(ProgressLine(value, text)));
}

void FirstGG::OnCloseButton() {
  if (auto* control = Control()) control->QuitSys("", "", "", "");
  close();
}

void FirstGG::OfferReturn(bool offered) { closeButton_->setVisible(offered); }

_DKXFFirstGG_OCX* FirstGG::Control() const { return com::As<_DKXFFirstGG_OCX>(control_.get()); }

void FirstGG::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QRect client = rect();
  // b is the top of the bottom 30-pixel strip. For a 500×200 panel, bottom() is 199, so b is 170:
  // the control gets 170 pixels, the group box starts at 165, and the buttons sit at 175.
  const int b = client.bottom() + 1 - 30;
  if (controlWindow_) controlWindow_->setGeometry(client.left(), client.top(), client.width(), b);
  group_->setGeometry(client.left(), b - 5, client.width(), 34);
  closeButton_->setGeometry(client.right() + 1 - 115, b + 5, 110, 20);
  adButton_->setGeometry(client.right() + 1 - 295, b + 5, 160, 20);
  progress_->setGeometry(client.left() + 5, b + 7, 280, 20);
}

}  // namespace pagrin
