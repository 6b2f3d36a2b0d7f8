// The page of every embedded web view: it is silent, as the program's browsers are. What a
// page would ask the user in a window of its own is answered at once, as a browser answers
// when no one may be asked, and traced (kxw.web):
// - an alert is taken as read;
// - a confirmation is declined and a prompt cancelled;
// - a file chooser chooses nothing;
// - the question before leaving a page is answered yes: the page is left.
// Main thread.
#pragma once

#include <QWebEnginePage>

namespace web {

class SilentPage : public QWebEnginePage {
 public:
  SilentPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  void javaScriptAlert(const QUrl& securityOrigin, const QString& text) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& text) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& text,
                        const QString& defaultValue, QString* result) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                          const QStringList& acceptedMimeTypes) override;
};

}  // namespace web
