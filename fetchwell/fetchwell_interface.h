// The Fetchwell control's automation interface, for the browser that hosts it: created by
// class id (com::CreateInstance), reached with com::As<IQZRHxDown>; its custom and form
// events reach the sinks advised on Events(), its property changes the sinks advised on
// PropertyNotify(). The form itself is reached with com::As<IQZRHxDownWindow>.
//
// Every member runs on the host's thread, which runs the Qt event loop (the control's work
// is driven by its timers). Members answer com::S_OK, com::S_FALSE (a put that a property
// sink refused) or com::E_FAIL with the thread's error information set
// (com::TakeErrorInfo). Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/com.h"
#include "platform/com/property_notify.h"

class QWidget;

namespace fetchwell {

inline constexpr const char* kControlClsid = "{0D2F527B-3D47-4F3D-B60F-8A4B5620CA99}";
inline constexpr const char* kControlProgId = "Fetchwell.QZRHxDown";
inline constexpr const char* kTypeLibId = "{00F8BA59-1B71-4E51-9F1C-744A2C716479}";

enum DispId : std::int32_t {
  kVisible = 1,
  kAutoScroll = 2,
  kAutoSize = 3,
  kAxBorderStyle = 4,
  kBorderWidth = 5,
  kCaption = -518,
  kColor = -501,
  kFont = -512,
  kKeyPreview = 6,
  kPixelsPerInch = 7,
  kPrintScale = 8,
  kScaled = 9,
  kActive = 10,
  kDropTarget = 11,
  kHelpFile = 12,
  kDoubleBuffered = 13,
  kAlignDisabled = 14,
  kVisibleDockClientCount = 15,
  kEnabled = -514,
  kAboutBox = -552,
  kStartDownFile = 16,
};

enum EventDispId : std::int32_t {
  kOnActivate = 1,
  kOnClick = 2,
  kOnCreate = 3,
  kOnDownEndCloseIE = 4,
  kOnDblClick = 5,
  kOnDestroy = 6,
  kOnDeactivate = 7,
  kOnAllLinks = 8,
  kOnAllDownLinks = 9,
  kOnDownFileEnd = 10,
  kOnKeyPress = 11,
  kOnStartDownMin = 12,
  kOnPaint = 16,
};

enum TxActiveFormBorderStyle : std::int32_t {
  afbNone = 0,
  afbSingle = 1,
  afbSunken = 2,
  afbRaised = 3
};
enum TxPrintScale : std::int32_t { poNone = 0, poProportional = 1, poPrintToFit = 2 };
enum TxMouseButton : std::int32_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// The form's font as the Font property passes it.
struct FormFont {
  std::string name;
  std::int32_t height = 0;   // negative: character height in pixels
  std::int32_t charset = 0;  // 134: GB2312
  bool bold = false;
  bool italic = false;
  bool operator==(const FormFont&) const = default;
};

}  // namespace fetchwell

// The events. A null text of the control arrives as an empty text.
class IQZRHxDownEvents {
 public:
  static constexpr const char* kIid = "{7EBE3C9B-3935-4103-934E-BFEA0F3886F4}";
  virtual ~IQZRHxDownEvents() = default;

  virtual void OnActivate() {}
  virtual void OnClick() {}
  virtual void OnCreate() {}  // declared; never fired
  virtual void OnDblClick() {}
  virtual void OnDestroy() {}
  virtual void OnDeactivate() {}
  virtual void OnPaint() {}
  // The key typed on the form; a sink may change it.
  virtual void OnKeyPress(std::int16_t& Key) {}

  // Every queued file is finished or skipped and DownEndCloseIe is on (after the "Cls" marker).
  virtual void OnDownEndCloseIE(const std::string& Param1, std::int32_t Param2) {}
  // At start-up: the link record of the hand-over file and its number of links.
  virtual void OnAllLinks(const std::string& Param1, const std::string& Param2,
                          const std::string& Param3, std::int32_t Param4) {}
  // Downloading starts: the shared-links record and the number of listed links less one.
  virtual void OnAllDownLinks(const std::string& Param1, const std::string& Param2,
                              const std::string& Param3, std::int32_t Param4) {}
  // Every queued file is finished or skipped: the last step of the work.
  virtual void OnDownFileEnd(const std::string& Param1, std::int32_t Param2) {}
  // The first files are finished and StartDownMinIE is on (after the "Min" marker).
  virtual void OnStartDownMin(const std::string& Param1, std::int32_t Param2) {}
};

class IQZRHxDown {
 public:
  static constexpr const char* kIid = "{5C9C6A01-AC8A-47A6-8F7E-51C71385EAA9}";

  virtual int get_Visible(bool* value) = 0;
  virtual int put_Visible(bool value) = 0;
  virtual int get_AutoScroll(bool* value) = 0;
  virtual int put_AutoScroll(bool value) = 0;
  virtual int get_AutoSize(bool* value) = 0;
  virtual int put_AutoSize(bool value) = 0;
  virtual int get_AxBorderStyle(fetchwell::TxActiveFormBorderStyle* value) = 0;
  virtual int put_AxBorderStyle(fetchwell::TxActiveFormBorderStyle value) = 0;
  virtual int get_BorderWidth(std::int32_t* value) = 0;
  virtual int put_BorderWidth(std::int32_t value) = 0;
  virtual int get_Caption(std::string* value) = 0;
  virtual int put_Caption(const std::string& value) = 0;
  // OLE colour: 0x00BBGGRR.
  virtual int get_Color(std::uint32_t* value) = 0;
  virtual int put_Color(std::uint32_t value) = 0;
  virtual int get_Font(fetchwell::FormFont* value) = 0;
  virtual int put_Font(const fetchwell::FormFont& value) = 0;
  virtual int putref_Font(const fetchwell::FormFont& value) = 0;
  virtual int get_KeyPreview(bool* value) = 0;
  virtual int put_KeyPreview(bool value) = 0;
  virtual int get_PixelsPerInch(std::int32_t* value) = 0;
  virtual int put_PixelsPerInch(std::int32_t value) = 0;
  virtual int get_PrintScale(fetchwell::TxPrintScale* value) = 0;
  virtual int put_PrintScale(fetchwell::TxPrintScale value) = 0;
  virtual int get_Scaled(bool* value) = 0;
  virtual int put_Scaled(bool value) = 0;
  virtual int get_Active(bool* value) = 0;
  virtual int get_DropTarget(bool* value) = 0;
  virtual int put_DropTarget(bool value) = 0;
  virtual int get_HelpFile(std::string* value) = 0;
  virtual int put_HelpFile(const std::string& value) = 0;
  virtual int get_DoubleBuffered(bool* value) = 0;
  virtual int put_DoubleBuffered(bool value) = 0;
  virtual int get_AlignDisabled(bool* value) = 0;
  virtual int get_VisibleDockClientCount(std::int32_t* value) = 0;
  virtual int get_Enabled(bool* value) = 0;
  virtual int put_Enabled(bool value) = 0;
  // Both accept anything and do nothing.
  virtual int AboutBox() = 0;
  virtual int StartDownFile(const std::string& Param1, const std::string& Param2,
                            const std::string& Param3, std::int32_t Param4) = 0;

  virtual com::ConnectionPoint<IQZRHxDownEvents>& Events() = 0;
  virtual com::ConnectionPoint<com::PropertyNotifySink>& PropertyNotify() = 0;

 protected:
  ~IQZRHxDown() = default;
};

// The control's form, for a host that places it in its window.
class IQZRHxDownWindow {
 public:
  static constexpr const char* kIid = "{4E1F0B7A-2C6D-4B8E-9D3A-6F5C2E1A7B90}";
  virtual QWidget* Window() = 0;

 protected:
  ~IQZRHxDownWindow() = default;
};
