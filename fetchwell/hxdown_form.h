// The control's form TQZRHxDown in Qt widgets: the link grid and the analysis panel on the
// first page, the queue grid with its menu and the settings on the second. It presents the
// state of an HxDownLogic and forwards the user's clicks to it; the form also answers the
// logic's questions (the analysis prompt TQZRHxDownAbout and the input box for a link).
#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "fetchwell/hxdown_logic.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QGroupBox;
class QTabWidget;
class QTableWidget;
class QTextBrowser;

namespace fetchwell {

// The prompt shown when a page has no link of a configured type.
class TQZRHxDownAbout : public QDialog {
 public:
  explicit TQZRHxDownAbout(QWidget* parent = nullptr);
  bool answer() const { return answer_; }
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* Button1 = nullptr;  // 是
  QPushButton* Button2 = nullptr;  // 否

 private:
  bool answer_ = false;
};

class TQZRHxDown : public QWidget, public UserPrompts {
 public:
  explicit TQZRHxDown(HxDownLogic& logic, QWidget* parent = nullptr);

  // The form's key presses (all of them while KeyPreview is on) go here first; the handler
  // may change the key, and a key of 0 is dropped.
  std::function<void(std::int16_t&)> onKeyPress;
  bool keyPreview = false;

  bool AskUseSpider(bool& dontAsk) override;
  std::optional<std::string> AskLink(const std::string& title, const std::string& prompt,
                                     const std::string& initial) override;

  // Components, named as on the designed form.
  QTabWidget* PageControl1 = nullptr;
  QTableWidget* StringGrid1 = nullptr;  // link grid
  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button2 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QTextBrowser* CppWebBrowser1 = nullptr;
  QTableWidget* StringGrid2 = nullptr;  // queue grid
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button5 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QMenu* PopupMenu1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildLinkPage();
  void BuildQueuePage();
  void ShowLinks();
  void ShowQueue();
  void ShowLog();
  void ShowSettings();
  void CheckBox2Click();
  int SelectedQueueRow() const;

  HxDownLogic& logic_;
  bool showingSettings_ = false;
  bool resending_ = false;
};

}  // namespace fetchwell
