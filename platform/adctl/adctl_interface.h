// The advertising control KXFFirstGG_OCX as its hosts see it: created by class id
// (com::CreateInstance), reached with com::As<_DKXFFirstGG_OCX>, its events advised through
// Events(), and its window placed in the host through com::As<IControlWindow>.
//
// Each hosting window makes one initialising call right after creating the control, before
// any other: CutInitSys for the clipping panel, SetReadInitSys for the settings panel,
// InitSys for all others. Ini paths are absolute. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/com.h"

class QWidget;

namespace adctl {

inline constexpr const char* kControlClsid = "{3E294ACD-1D81-4F9E-81A0-77E8E746C85B}";
inline constexpr const char* kControlProgId = "KXFFIRSTGG.KXFFirstGGCtrl.1";

// Dispatch ids of the methods and the property.
enum DispId : int {
  kInitSys = 16,
  kQuitSys = 17,
  kBDispYesNO = 18,
  kReadLineGGFile = 19,
  kCutInitSys = 20,
  kStartCutCheckToFile = 21,
  kSetReadInitSys = 24,
};

// Dispatch ids of the events.
enum EventDispId : int {
  kOnBak1 = 4,
  kOnCut = 10,
  kOnCancel = 12,
  kOnStartCutCheck = 13,
  kOnSetCancel = 14,
  kOnSetOK = 15,
};

// The hosts' identifying first arguments: one text for InitSys and CutInitSys (21
// characters) and one for SetReadInitSys (11 characters).
inline constexpr char kHostIdentifier[] = "KXWReaderPanelHost-01";
inline constexpr char kSettingsIdentifier[] = "KXWSetRead1";

// The first text of OnSetCancel, and of an OnSetOK that changes nothing.
inline constexpr char kSettingsUnchanged[] = "200";

}  // namespace adctl

// Events of the control, fired on the host's thread while the host's panel is used. A host
// overrides those it handles. A handler must not destroy the control: it posts its work.
class _DKXFFirstGG_OCXEvents {
 public:
  // 4: the clipping panel's repeat flag ("0" or "1" in the first text): told when the panel
  // starts and whenever the user changes it.
  virtual void OnBak1(const std::string&, const std::string&, const std::string&,
                      const std::string&) {}
  // 10: the clip is done: caption, region, picture file path, options.
  virtual void OnCut(const std::string&, const std::string&, const std::string&,
                     const std::string&) {}
  // 12: clipping cancelled.
  virtual void OnCancel(const std::string&, const std::string&, const std::string&,
                        const std::string&) {}
  // 13: the control wants the clipped picture (the host answers with StartCutCheckToFile).
  virtual bool OnStartCutCheck(const std::string&, const std::string&, std::string*, std::string*) {
    return false;
  }
  // 14: the settings panel was closed without change ("200" in the first text).
  virtual void OnSetCancel(const std::string&, const std::string&, const std::string&,
                           const std::string&) {}
  // 15: settings accepted: the new BInZoon value in the first text.
  virtual void OnSetOK(const std::string&, const std::string&, const std::string&,
                       const std::string&) {}

 protected:
  ~_DKXFFirstGG_OCXEvents() = default;
};

class _DKXFFirstGG_OCX {
 public:
  static constexpr const char* kIid = "{0FE35AC0-0708-422A-8E9B-84D36865EA89}";

  // 16: shows the panel that the ini file configures, for the issue query "BN=..&BD=..&BI=..".
  virtual void InitSys(const std::string& host, const std::string& iniPath,
                       const std::string& query, const std::string& reserved) = 0;
  // 17: the host's panel is closing.
  virtual void QuitSys(const std::string&, const std::string&, const std::string&,
                       const std::string&) = 0;
  // 18 (property, read): 1 when the panel may be shown.
  virtual std::int32_t GetbDispYesNO() = 0;
  // 19: "OK" when the status strip should reload its notice lines.
  virtual std::string ReadLineGGFile(const std::string&, const std::string&,
                                     const std::string&) = 0;
  // 20: the clipping panel: its ini file, the clip's description, its point list and a
  // picture file of the clipped region to show (empty: none).
  virtual void CutInitSys(const std::string& host, const std::string& iniPath,
                          const std::string& description, const std::string& points,
                          const std::string& picturePath, const std::string&) = 0;
  // 21: the clipped picture is ready: the control finishes the clip (OnCut).
  virtual std::string StartCutCheckToFile(const std::string&, const std::string&,
                                          const std::string&, const std::string&,
                                          const std::string&) = 0;
  // 24: the settings panel: its ini file, the reading-state text and SetRead.ini's path.
  virtual void SetReadInitSys(const std::string& host, const std::string& iniPath,
                              const std::string& readingState,
                              const std::string& readerSettingsPath) = 0;

  virtual com::ConnectionPoint<_DKXFFirstGG_OCXEvents>& Events() = 0;

 protected:
  ~_DKXFFirstGG_OCX() = default;
};

// In-place activation: the control's window inside its host.
class IControlWindow {
 public:
  static constexpr const char* kIid = "{3691F2EF-0613-4CAC-81E3-F4C428593C6B}";
  // Creates the control's window as a child of `parent` (once; later calls answer the same
  // window). The window is the parent's from then on; the control forgets it when it goes.
  virtual QWidget* CreateControlWindow(QWidget* parent) = 0;

 protected:
  ~IControlWindow() = default;
};
