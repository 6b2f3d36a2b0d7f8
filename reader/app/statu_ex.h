// The status strip in the frame's bottom row. A placeholder for its counters, slider and
// notices.
#pragma once

#include <QWidget>

class CStatuEx : public QWidget {
 public:
  static constexpr int kHeight = 20;
  explicit CStatuEx(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(kHeight); }
};
