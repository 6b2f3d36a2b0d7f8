// The stand-in control's window: a page, and for the clipping and settings panels a line of
// words, the clipped picture or the reading settings to edit, an option box and two buttons.
// It only presents; the control decides.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "platform/adctl/panel_texts.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTextBrowser;

namespace adctl {

class AdPanelWidget : public QWidget {
 public:
  enum class Mode { kEmpty, kPage, kCut, kSettings };

  // What the window shows.
  struct Content {
    Mode mode = Mode::kEmpty;
    std::string page;  // HTML when `html`, else plain text; empty: no page
    bool html = false;
    std::string line;  // words under the page (clipping and settings)
    std::string optionText;
    bool optionChecked = false;
    QImage picture;                           // clipping: the clipped picture
    std::optional<ReadingSettings> settings;  // settings: the values to edit
  };

  explicit AdPanelWidget(QWidget* parent);

  // What the buttons and the option box do.
  std::function<void()> onAccept;
  std::function<void()> onCancel;
  std::function<void(bool)> onOption;

  void Show(const Content& content);
  Mode mode() const { return mode_; }
  // The settings as the form holds them now (those shown, with the user's changes).
  ReadingSettings EditedSettings() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowPicture();

  Mode mode_ = Mode::kEmpty;
  QImage picture_;
  std::string settingsName_;
  QTextBrowser* page_;
  QLabel* pictureLabel_;
  QLabel* line_;
  QWidget* form_;
  QSpinBox* zoom_;
  QDoubleSpinBox* gamma_;
  QSpinBox* contrast_;
  QSpinBox* brightness_;
  QCheckBox* option_;
  QPushButton* accept_;
  QPushButton* cancel_;
};

}  // namespace adctl
