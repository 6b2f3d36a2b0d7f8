// Keeps right clicks away from the embedded browsers: every right button press or release
// and every context-menu request aimed at a browser or anything inside it is swallowed by
// an application-wide filter, so the browsers show no menu. Other events pass.
//
// Main thread only. A browser that goes is forgotten by itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace harrowen {

class BrowserMenuGuard : public QObject {
 public:
  BrowserMenuGuard();
  ~BrowserMenuGuard() override;
  void Guard(QWidget* browser);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool InsideGuarded(QObject* object) const;
  std::vector<QPointer<QWidget>> browsers_;
};

}  // namespace harrowen
