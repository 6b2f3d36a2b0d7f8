/*
 * Answers a page's JavaScript dialogs and file chooser without showing anything. Each override
 * logs under lcWeb with the asking origin and returns what a dismissed dialog would return. The
 * leave-page question is told apart from other confirmations by comparing its text with the
 * engine's own translated wording, so it alone is answered yes.
 */
#include "platform/web/silent_page.h"

#include <QCoreApplication>

#include "platform/web/web_log.h"

namespace web {
namespace {

QString Origin(const QUrl& origin) { return origin.toString(QUrl::FullyEncoded); }

}  // namespace

SilentPage::SilentPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

void SilentPage::javaScriptAlert(const QUrl& securityOrigin, const QString& text) {
  qCDebug(lcWeb).noquote() << "an alert of" << Origin(securityOrigin) << "taken as read:" << text;
}

bool SilentPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& text) {
  // The engine asks before leaving a page as a confirmation with its own text.
  if (text == QCoreApplication::translate("QWebEnginePage",
                                          "Are you sure you want to leave this page? Changes "
                                          "that you made may not be saved.")) {
    qCDebug(lcWeb).noquote() << "a leave-page question of" << Origin(securityOrigin)
                             << "answered yes";
    return true;
  }
  qCDebug(lcWeb).noquote() << "a confirmation of" << Origin(securityOrigin) << "declined:" << text;
  return false;
}

bool SilentPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& text, const QString&,
                                  QString*) {
  qCDebug(lcWeb).noquote() << "a prompt of" << Origin(securityOrigin) << "cancelled:" << text;
  return false;
}

QStringList SilentPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
  // A file chooser call has no security origin, so the page's current URL is logged in its place.
  qCDebug(lcWeb).noquote() << "a file chooser of" << Origin(url()) << "chose nothing";
  return {};
}

}  // namespace web
