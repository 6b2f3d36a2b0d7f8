/*
 * Builds the browser window, which gets a fresh web view for each page. ShowPage sets the caption,
 * brings the window up and navigates a view made by CreateBrowser, which first frees the old one.
 * Title follows each new view; on close the view is freed and Title.Discard is called.
 */
#include "client/portal/form2.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/web/web_view.h"

namespace harrowen {

TForm2::TForm2(std::string installDir, std::function<std::string()> accountProgram,
               std::function<bool(const std::string& url)> isServicePage, QWidget* parent)
    : QWidget(parent, Qt::Window), installDir_(std::move(installDir)) {
  setWindowTitle(QString::fromUtf8(kForm2Caption));
  resize(668, 495);
  // The window is centred on the primary screen, and this step is skipped when there is none.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Title.program = std::move(accountProgram);
  Title.installDir = installDir_;
  Title.isServicePage = std::move(isServicePage);
}

void TForm2::FreeBrowser() {
  if (!browser_) return;
  // Title is disconnected first so the old view's signals, until its deferred deletion, no longer
  // reach it.
  browser_->disconnect(&Title);
  browser_->hide();
  browser_->deleteLater();
  browser_ = nullptr;
}

web::WebView* TForm2::CreateBrowser() {
  FreeBrowser();
  browser_ = new web::WebView(this);
  layout()->addWidget(browser_);
  Title.Follow(browser_);
  browser_->show();
  return browser_;
}

void TForm2::OpenNewWindow(const std::string& url) { ShowPage(kForm2BrowserCaption, url); }

void TForm2::OpenRegistration(const std::string& url) { ShowPage(kForm2Caption, url); }

void TForm2::ShowPage(const char* caption, const std::string& url) {
  setWindowTitle(QString::fromUtf8(caption));
  // A minimised window is restored before show(), which alone would not raise it.
  if (isMinimized()) showNormal();
  show();
  CreateBrowser()->Navigate(url);
}

void TForm2::closeEvent(QCloseEvent* event) {
  FreeBrowser();
  Title.Discard();
  QWidget::closeEvent(event);
}

}  // namespace harrowen
