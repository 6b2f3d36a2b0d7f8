// The private system commands that the reader's panels post to the window that created them
// (the view or the status strip), in place of the window system's WM_SYSCOMMAND: the panel
// stores the texts its control reported, then posts the code, so that the window reacts
// after the control's event handler has returned.
#pragma once

#include <QEvent>

class QObject;

namespace pagrin {

// Codes posted by the clipping panel (parameter 64) and the settings panel (parameter 34).
inline constexpr int kSysClipDone = 45327;
inline constexpr int kSysClipCancelled = 45350;
inline constexpr int kSysClipRepeatFlag = 45123;
inline constexpr int kSysClipPictureRequest = 45456;
inline constexpr int kSysSettingsClosed = 75432;
inline constexpr int kClipPanelParameter = 64;
inline constexpr int kSettingsPanelParameter = 34;

class SysCommandEvent : public QEvent {
 public:
  SysCommandEvent(int code, int parameter) : QEvent(Type()), code_(code), parameter_(parameter) {}
  static QEvent::Type Type();
  int code() const { return code_; }
  int parameter() const { return parameter_; }

 private:
  int code_;
  int parameter_;
};

// Posts the command to `target` (nothing when it is null). True when posted.
bool PostSysCommand(QObject* target, int code, int parameter);

// The code of a posted command, or 0 for any other event. A window's event() calls it.
int SysCommandCode(const QEvent* event);

}  // namespace pagrin
