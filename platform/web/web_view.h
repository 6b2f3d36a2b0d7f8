// The embedded web view: a browser view on the program's profile whose loaded pages enter the
// URL cache (url_cache.h).
#pragma once

#include <QWebEngineView>

namespace web {

class WebView : public QWebEngineView {
 public:
  explicit WebView(QWidget* parent = nullptr);
};

}  // namespace web
