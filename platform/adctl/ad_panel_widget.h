// The stand-in control's window: a plain page, and for the clipping and settings panels a
// line of text, an option box and two buttons. It only presents; the control decides.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace adctl {

class AdPanelWidget : public QWidget {
 public:
  enum class Mode { kEmpty, kPage, kCut, kSettings };

  explicit AdPanelWidget(QWidget* parent);

  // What the buttons and the option box do.
  std::function<void()> onAccept;
  std::function<void()> onCancel;
  std::function<void(bool)> onOption;

  // Shows the page (HTML when `html`), and for the clipping and settings modes the line,
  // the option box (with its text and state) and the buttons.
  void Show(Mode mode, const std::string& page, bool html, const std::string& line = {},
            const std::string& optionText = {}, bool optionChecked = false);
  Mode mode() const { return mode_; }

 private:
  Mode mode_ = Mode::kEmpty;
  QTextBrowser* page_;
  QLabel* line_;
  QCheckBox* option_;
  QPushButton* accept_;
  QPushButton* cancel_;
};

}  // namespace adctl
