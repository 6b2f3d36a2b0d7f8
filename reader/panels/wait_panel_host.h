// The reading view's wait panel: shown centred over the view while a document is opened
// or a spread has not arrived, kept centred when the view moves or changes size, closed
// when the document is ready. The view owns one host and forwards its calls to it.
//
// The panel is a child of the view's window, not of the view, so that the view can be
// disabled while the panel's close button stays usable.
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

#include "reader/panels/first_gg.h"

namespace pagrin {

class WaitPanelHost : public QObject {
 public:
  explicit WaitPanelHost(QWidget* view);
  ~WaitPanelHost() override;

  // The size of the panel shown next (600 x 300 until a document open sets it).
  void SetPanelSize(int width, int height);

  // Creates the panel centred over the view, unless one is shown already, and initialises
  // its control with the configuration file and the issue query "BN=..&BD=..&BI=..".
  void ShowWaitPanel(int mode, const std::string& configFile, const std::string& text,
                     const std::string& query);
  // Passes the progress to the panel when there is one.
  void SetWaitProgress(int value, const std::string& text);
  // Destroys the panel when there is one.
  void CloseWaitPanel();
  // Moves the panel to the centre of the view (also done on every move and resize of the
  // view; the frame calls it when it moves).
  void CentreWaitPanel();

  // A document is being opened: a new panel in waiting mode, the view disabled. Its close
  // button is offered only when there is a document to return to.
  void BeginWaiting(const std::string& configFile, const std::string& query, bool offerReturn);
  // The document is ready: the view enabled and focused, the panel gone.
  void OnDocumentReady();

  FirstGG* Panel() const { return panel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect CentredRect() const;

  QWidget* view_;
  QPointer<FirstGG> panel_;
  int width_ = 600;
  int height_ = 300;
};

}  // namespace pagrin
