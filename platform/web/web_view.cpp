#include "platform/web/web_view.h"

#include <QWebEnginePage>

#include "platform/web/url_cache.h"

namespace web {

WebView::WebView(QWidget* parent) : QWebEngineView(parent) {
  auto* page = new QWebEnginePage(Profile(), this);
  setPage(page);
  connect(page, &QWebEnginePage::loadFinished, this, [page](bool ok) {
    if (!ok) return;
    const std::string url = page->url().toString().toStdString();
    page->toHtml([url](const QString& html) { Cache().Record(url, html.toStdString()); });
  });
}

}  // namespace web
