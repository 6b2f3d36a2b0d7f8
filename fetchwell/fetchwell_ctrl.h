// TQZRHxDownImpl: the control class over the form. It implements IQZRHxDown (the form's
// properties, each put through the property-notify sinks), the connection point of
// IQZRHxDownEvents, IQZRHxDownWindow for hosts that place the form, and ErrorInfoSource for
// the error information of a failed member. It owns the control's
// work (HxDownLogic) and, when the process runs a widget application, the form.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "fetchwell/fetchwell_interface.h"
#include "fetchwell/hxdown_form.h"
#include "fetchwell/hxdown_logic.h"

namespace fetchwell {

class TQZRHxDownImpl : public com::Unknown,
                       public IQZRHxDown,
                       public IQZRHxDownWindow,
                       public com::ErrorInfoSource,
                       QObject {
 public:
  explicit TQZRHxDownImpl(HxDownLogic::Environment environment);
  // Stops all work, fires OnDestroy, then the form goes.
  ~TQZRHxDownImpl() override;

  void* QueryInterface(std::string_view iid) override;
  QWidget* Window() override { return form_.get(); }
  std::optional<com::ErrorInfo> TakeErrorInfo() override { return errors_.Take(); }
  HxDownLogic& logic() { return *logic_; }

  int get_Visible(bool* value) override;
  int put_Visible(bool value) override;
  int get_AutoScroll(bool* value) override;
  int put_AutoScroll(bool value) override;
  int get_AutoSize(bool* value) override;
  int put_AutoSize(bool value) override;
  int get_AxBorderStyle(TxActiveFormBorderStyle* value) override;
  int put_AxBorderStyle(TxActiveFormBorderStyle value) override;
  int get_BorderWidth(std::int32_t* value) override;
  int put_BorderWidth(std::int32_t value) override;
  int get_Caption(std::string* value) override;
  int put_Caption(const std::string& value) override;
  int get_Color(std::uint32_t* value) override;
  int put_Color(std::uint32_t value) override;
  int get_Font(FormFont* value) override;
  int put_Font(const FormFont& value) override;
  int putref_Font(const FormFont& value) override;
  int get_KeyPreview(bool* value) override;
  int put_KeyPreview(bool value) override;
  int get_PixelsPerInch(std::int32_t* value) override;
  int put_PixelsPerInch(std::int32_t value) override;
  int get_PrintScale(TxPrintScale* value) override;
  int put_PrintScale(TxPrintScale value) override;
  int get_Scaled(bool* value) override;
  int put_Scaled(bool value) override;
  int get_Active(bool* value) override;
  int get_DropTarget(bool* value) override;
  int put_DropTarget(bool value) override;
  int get_HelpFile(std::string* value) override;
  int put_HelpFile(const std::string& value) override;
  int get_DoubleBuffered(bool* value) override;
  int put_DoubleBuffered(bool value) override;
  int get_AlignDisabled(bool* value) override;
  int get_VisibleDockClientCount(std::int32_t* value) override;
  int get_Enabled(bool* value) override;
  int put_Enabled(bool value) override;
  int AboutBox() override;
  int StartDownFile(const std::string& Param1, const std::string& Param2, const std::string& Param3,
                    std::int32_t Param4) override;

  com::ConnectionPoint<IQZRHxDownEvents>& Events() override { return events_; }
  com::ConnectionPoint<com::PropertyNotifySink>& PropertyNotify() override {
    return notifier_.Sinks();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The form's properties that have no widget of their own.
  struct FormProperties {
    bool visible = true;
    bool autoScroll = false;
    bool autoSize = false;
    TxActiveFormBorderStyle borderStyle = afbNone;
    std::int32_t borderWidth = 0;
    std::string caption = "Tessaly文件下载器";
    std::uint32_t color = 0x00F7EFE3;  // RGB(227, 239, 247)
    FormFont font{"宋体", -12, 134};
    bool keyPreview = false;
    std::int32_t pixelsPerInch = 96;
    TxPrintScale printScale = poProportional;
    bool scaled = true;
    bool dropTarget = false;
    std::string helpFile;
    bool doubleBuffered = false;
    bool enabled = true;
  };

  template <class T>
  int Get(T* out, const T& value);
  template <class T>
  // A put through the property-notify sinks: sets `member`, applies the properties to the
  // form and runs `alsoApply`, unless a sink refused.
  int Put(std::int32_t dispid, T& member, const T& value,
          const std::function<void()>& alsoApply = {});
  void ApplyToForm();
  void FireForm(const std::function<void(IQZRHxDownEvents&)>& call);

  com::ConnectionPoint<IQZRHxDownEvents> events_;
  com::PropertyNotifier notifier_;
  com::ErrorInfoHolder errors_;
  FormProperties properties_;
  std::unique_ptr<HxDownLogic> logic_;
  std::unique_ptr<TQZRHxDown> form_;
};

}  // namespace fetchwell
