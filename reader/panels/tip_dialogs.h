// The two first-run tips of the tool bar: modal dialogs with a secret of easier reading, a
// close button and the box "下次不再显示本秘密 ！". Ticking the box marks the tip as shown
// for good; unticking it afterwards does not take that back.
#pragma once

#include <QDialog>

class QCheckBox;

namespace pagrin {

class TipDialog : public QDialog {
 public:
  // True once the box has been ticked while the dialog was shown.
  bool NotAgain() const { return notAgain_; }
  QCheckBox* NotAgainBox() const { return box_; }

 protected:
  TipDialog(QWidget* parent, const QString& caption, const QString& text);

 private:
  QCheckBox* box_;
  bool notAgain_ = false;
};

// Tip 1: the easier page turn.
class CDispMinPass : public TipDialog {
 public:
  explicit CDispMinPass(QWidget* parent);
};

// Tip 2: the easier zoom and drag.
class CDispMaxPass : public TipDialog {
 public:
  explicit CDispMaxPass(QWidget* parent);
};

}  // namespace pagrin
