/*
 * Builds the login box and mirrors LoginFlow's view in it. The buttons call the flow (cancel,
 * retry) or the hooks (settings, exit), and the flow's animation signal loads each picture into
 * Image14. viewChanged triggers ShowView, which reads the flow's view and sets visibility, layout
 * stretches, status text and colour. The constructor calls ShowView once, so the panel starts out
 * matching the flow.
 */
#include "client/login/login_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "client/base/required_hooks.h"
#include "client/login/login_flow.h"

namespace harrowen {

LoginPanel::LoginPanel(LoginFlow& flow, LoginPanelHooks hooks, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)), flow_(flow) {
  // The hooks are checked before any widget is built.
  RequireHooks("LoginPanel", {{"openSettings", bool(hooks_.openSettings)},
                              {"closeMainWindow", bool(hooks_.closeMainWindow)}});
  // ShowView relies on this order: a stretch at index 0, the pictures, Panel18, Panel17, and a
  // stretch last. It changes only the first and the last stretch.
  auto* layout = layout_ = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  Image13 = new QLabel(this);
  Image13->setAlignment(Qt::AlignCenter);
  Image13->setText(QStringLiteral("Tessaly"));
  Image13->setStyleSheet(QStringLiteral("color: rgb(16, 44, 99); font-size: 24px;"));
  layout->addWidget(Image13);
  Image14 = new QLabel(this);
  Image14->setAlignment(Qt::AlignCenter);
  Image14->setFixedHeight(36);
  layout->addWidget(Image14);
  Panel18 = new QWidget(this);
  (new QVBoxLayout(Panel18))->setContentsMargins(0, 0, 0, 0);  // the library has the width
  Panel18->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  Panel18->hide();
  // A stretch of 1 lets the library take the free height once the outer stretches drop to 0.
  layout->addWidget(Panel18, 1);

  Panel17 = new QWidget(this);
  auto* box = new QVBoxLayout(Panel17);
  Panel16 = new QLabel(Panel17);
  Panel16->setAlignment(Qt::AlignCenter);
  Panel16->setWordWrap(true);
  // Room for two lines plus 8 px, so a two-line status such as the time-out text fits.
  Panel16->setMinimumHeight(Panel16->fontMetrics().lineSpacing() * 2 + 8);
  box->addWidget(Panel16);
  auto* row = new QHBoxLayout();
  suiButton1 = new QPushButton(QStringLiteral("取消登录"), Panel17);
  suiButton2 = new QPushButton(QStringLiteral("重试"), Panel17);
  suiButton5 = new QPushButton(QStringLiteral("代理设置"), Panel17);
  suiButton4 = new QPushButton(QStringLiteral("退出"), Panel17);
  row->addStretch(1);
  for (QPushButton* button : {suiButton1, suiButton2, suiButton5, suiButton4})
    row->addWidget(button);
  row->addStretch(1);
  box->addLayout(row);
  layout->addWidget(Panel17);
  layout->addStretch(1);

  connect(suiButton1, &QPushButton::clicked, this, [this] { flow_.CancelLogin(); });
  connect(suiButton2, &QPushButton::clicked, this, [this] { flow_.StartLogin(); });
  connect(suiButton5, &QPushButton::clicked, this, [this] { hooks_.openSettings(); });
  connect(suiButton4, &QPushButton::clicked, this, [this] { hooks_.closeMainWindow(); });
  connect(&flow_, &LoginFlow::viewChanged, this, &LoginPanel::ShowView);
  connect(&flow_, &LoginFlow::animationPicture, this, [this](const QString& file) {
    const QPixmap picture(file);
    // A picture that fails to load leaves the previous one in place.
    if (!picture.isNull()) Image14->setPixmap(picture);
  });
  ShowView();
}

void LoginPanel::ShowView() {
  const LoginView& view = flow_.View();
  // The whole panel is visible only while loginBoxShown is set.
  setVisible(view.loginBoxShown);
  Panel18->setVisible(view.offlineShown);
  Image13->setVisible(!view.offlineShown);
  Image14->setVisible(!view.offlineShown);
  // Cancel shows only while the flow offers it and the panel is not offline. The retry, settings
  // and exit buttons show only offline.
  suiButton1->setVisible(view.cancelShown && !view.offlineShown);
  for (QPushButton* button : {suiButton2, suiButton5, suiButton4})
    button->setVisible(view.offlineShown);
  // Offline, the library fills the area and the box sits at the bottom.
  layout_->setStretch(0, view.offlineShown ? 0 : 1);
  layout_->setStretch(layout_->count() - 1, view.offlineShown ? 0 : 1);
  layout_->activate();
  // CRLF becomes LF for the label, since the time-out text uses CRLF.
  Panel16->setText(QString::fromStdString(view.status).replace(QStringLiteral("\r\n"), "\n"));
  QPalette palette = Panel16->palette();
  palette.setColor(QPalette::WindowText, view.statusColour);
  Panel16->setPalette(palette);
}

}  // namespace harrowen
