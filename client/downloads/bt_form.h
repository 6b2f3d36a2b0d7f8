// The download centre window "下载中心_我的刊物": created hidden at start-up, fourth of the
// program's windows; its tasks, grid and library are built on it.
#pragma once

#include <QWidget>

class TBT_Form : public QWidget {
 public:
  explicit TBT_Form(QWidget* owner = nullptr);
};
