/*
 * Implements the control over the download form. The constructor builds the HxDownLogic with the
 * event connection point and, only in a widget application, the form, whose window events and key
 * presses are turned into IQZRHxDownEvents calls. Property getters and putters share the Get and
 * Put templates, which run inside com::GuardedCall with errors_. Each put goes through the
 * property-notify sinks and then reapplies every stored property to the form. The destructor tears
 * down in a fixed order: it stops the work, tells the sinks, detaches the form from the logic,
 * then frees the form before the logic.
 */
#include "fetchwell/fetchwell_ctrl.h"

#include <QApplication>
#include <QEvent>
#include <stdexcept>

#include "common/exception_text.h"
#include "fetchwell/fetchwell_log.h"

namespace fetchwell {

TQZRHxDownImpl::TQZRHxDownImpl(HxDownLogic::Environment environment) {
  // The logic is handed events_, the same connection point the control exposes through Events().
  logic_ = std::make_unique<HxDownLogic>(std::move(environment), events_);
  // qobject_cast yields null under a plain QCoreApplication or with no application, so such a
  // process gets the logic without a form; each later form access checks form_ first.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    form_ = std::make_unique<TQZRHxDown>(*logic_);
    // The logic raises its prompts through the form; the destructor clears this pointer before the
    // form is freed.
    logic_->SetPrompts(form_.get());
    form_->onKeyPress = [this](std::int16_t& key) {
      FireForm([&](IQZRHxDownEvents& sink) { sink.OnKeyPress(key); });
    };
    // With the filter installed, eventFilter turns the form's window and mouse events into sink
    // calls.
    form_->installEventFilter(this);
    // The new form starts from the default FormProperties, such as the caption, colour and font.
    ApplyToForm();
  }
}

TQZRHxDownImpl::~TQZRHxDownImpl() {
  // The filter is removed first so that no event from the form reaches the sinks while the control
  // is being torn down.
  if (form_) form_->removeEventFilter(this);
  logic_->StopAll();
  FireForm([](IQZRHxDownEvents& sink) { sink.OnDestroy(); });
  // Cleared before form_.reset() so that the logic holds no pointer to a freed form.
  logic_->SetPrompts(nullptr);
  // The form goes before logic_, the object it was built over.
  form_.reset();
  logic_.reset();
}

void* TQZRHxDownImpl::QueryInterface(std::string_view iid) {
  // Each interface is a separate base class, so the cast yields the address at which that base
  // lives; an unknown id yields nullptr.
  if (com::SameGuid(iid, IQZRHxDown::kIid)) return static_cast<IQZRHxDown*>(this);
  if (com::SameGuid(iid, IQZRHxDownWindow::kIid)) return static_cast<IQZRHxDownWindow*>(this);
  if (com::SameGuid(iid, com::ErrorInfoSource::kIid))
    return static_cast<com::ErrorInfoSource*>(this);
  return nullptr;
}

void TQZRHxDownImpl::FireForm(const std::function<void(IQZRHxDownEvents&)>& call) {
  events_.Fire([&](IQZRHxDownEvents& sink) {
    // The try sits inside the per-sink callback, so a throwing sink is only logged and the
    // exception does not leave events_.Fire.
    try {
      call(sink);
    } catch (...) {
      // A sink's failure never reaches the control.
      qCDebug(lcFetchwell) << "an event sink failed:" << kxw::CurrentExceptionText().c_str();
    }
  });
}

bool TQZRHxDownImpl::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
      FireForm([](IQZRHxDownEvents& s) { s.OnActivate(); });
      break;
    case QEvent::WindowDeactivate:
      FireForm([](IQZRHxDownEvents& s) { s.OnDeactivate(); });
      break;
    case QEvent::MouseButtonRelease:
      FireForm([](IQZRHxDownEvents& s) { s.OnClick(); });
      break;
    case QEvent::MouseButtonDblClick:
      FireForm([](IQZRHxDownEvents& s) { s.OnDblClick(); });
      break;
    case QEvent::Paint:
      FireForm([](IQZRHxDownEvents& s) { s.OnPaint(); });
      break;
    default:
      break;
  }
  // QObject's default filter returns false, so each event still reaches the form after the sinks
  // have been told.
  return QObject::eventFilter(watched, event);
}

void TQZRHxDownImpl::ApplyToForm() {
  if (!form_) return;
  // Called after every put, so each time all stored properties are written to the form, not only
  // the one that changed.
  const FormProperties& p = properties_;
  form_->setWindowTitle(QString::fromStdString(p.caption));
  QPalette palette = form_->palette();
  palette.setColor(QPalette::Window,
                   QColor(p.color & 0xFF, (p.color >> 8) & 0xFF, (p.color >> 16) & 0xFF));
  form_->setPalette(palette);
  QFont font(QString::fromStdString(p.font.name));
  // A negative height is taken by its magnitude, so -12 and 12 both give 12-pixel text; 0 leaves
  // the font's own size.
  if (p.font.height < 0)
    font.setPixelSize(-p.font.height);
  else if (p.font.height > 0)
    font.setPixelSize(p.font.height);
  font.setBold(p.font.bold);
  font.setItalic(p.font.italic);
  form_->setFont(font);
  form_->setEnabled(p.enabled);
  form_->setAcceptDrops(p.dropTarget);
  form_->keyPreview = p.keyPreview;
}

template <class T>
int TQZRHxDownImpl::Get(T* out, const T& value) {
  return com::GuardedCall(errors_, kControlClsid, IQZRHxDown::kIid, [&] {
    // A null out-pointer throws inside the guarded call instead of being written through.
    if (!out) throw std::invalid_argument("no place for the value");
    *out = value;
    return com::S_OK;
  });
}

template <class T>
int TQZRHxDownImpl::Put(std::int32_t dispid, T& member, const T& value,
                        const std::function<void()>& alsoApply) {
  return com::GuardedCall(errors_, kControlClsid, IQZRHxDown::kIid, [&] {
    return notifier_.Put(dispid, [&] {
      // The member is set before ApplyToForm so the form shows the new value; alsoApply runs last,
      // for changes that ApplyToForm does not cover.
      member = value;
      ApplyToForm();
      if (alsoApply) alsoApply();
    });
  });
}

int TQZRHxDownImpl::get_Visible(bool* v) {
  // With a form, the widget's real visibility is reported, which can differ from the stored flag;
  // without one, the stored flag is.
  return Get(v, form_ ? form_->isVisible() : properties_.visible);
}
int TQZRHxDownImpl::put_Visible(bool v) {
  return Put(kVisible, properties_.visible, v, [&] {
    // ApplyToForm never touches visibility, so showing or hiding the form happens only here.
    if (form_) form_->setVisible(v);
  });
}
int TQZRHxDownImpl::get_AutoScroll(bool* v) { return Get(v, properties_.autoScroll); }
int TQZRHxDownImpl::put_AutoScroll(bool v) { return Put(kAutoScroll, properties_.autoScroll, v); }
int TQZRHxDownImpl::get_AutoSize(bool* v) { return Get(v, properties_.autoSize); }
int TQZRHxDownImpl::put_AutoSize(bool v) { return Put(kAutoSize, properties_.autoSize, v); }
int TQZRHxDownImpl::get_AxBorderStyle(TxActiveFormBorderStyle* v) {
  return Get(v, properties_.borderStyle);
}
int TQZRHxDownImpl::put_AxBorderStyle(TxActiveFormBorderStyle v) {
  // Values outside afbNone..afbRaised fail through the same guarded call as any other member, and
  // the stored style is left as it was.
  if (v < afbNone || v > afbRaised)
    return com::GuardedCall(errors_, kControlClsid, IQZRHxDown::kIid,
                            []() -> int { throw std::out_of_range("无效的边框样式"); });
  return Put(kAxBorderStyle, properties_.borderStyle, v);
}
int TQZRHxDownImpl::get_BorderWidth(std::int32_t* v) { return Get(v, properties_.borderWidth); }
int TQZRHxDownImpl::put_BorderWidth(std::int32_t v) {
  return Put(kBorderWidth, properties_.borderWidth, v);
}
int TQZRHxDownImpl::get_Caption(std::string* v) { return Get(v, properties_.caption); }
int TQZRHxDownImpl::put_Caption(const std::string& v) {
  return Put(kCaption, properties_.caption, v);
}
int TQZRHxDownImpl::get_Color(std::uint32_t* v) { return Get(v, properties_.color); }
int TQZRHxDownImpl::put_Color(std::uint32_t v) { return Put(kColor, properties_.color, v); }
int TQZRHxDownImpl::get_Font(FormFont* v) { return Get(v, properties_.font); }
int TQZRHxDownImpl::put_Font(const FormFont& v) { return Put(kFont, properties_.font, v); }
// The by-reference form of the property stores the font just as put_Font does.
int TQZRHxDownImpl::putref_Font(const FormFont& v) { return Put(kFont, properties_.font, v); }
int TQZRHxDownImpl::get_KeyPreview(bool* v) { return Get(v, properties_.keyPreview); }
int TQZRHxDownImpl::put_KeyPreview(bool v) { return Put(kKeyPreview, properties_.keyPreview, v); }
int TQZRHxDownImpl::get_PixelsPerInch(std::int32_t* v) { return Get(v, properties_.pixelsPerInch); }
int TQZRHxDownImpl::put_PixelsPerInch(std::int32_t v) {
  return Put(kPixelsPerInch, properties_.pixelsPerInch, v);
}
int TQZRHxDownImpl::get_PrintScale(TxPrintScale* v) { return Get(v, properties_.printScale); }
int TQZRHxDownImpl::put_PrintScale(TxPrintScale v) {
  return Put(kPrintScale, properties_.printScale, v);
}
int TQZRHxDownImpl::get_Scaled(bool* v) { return Get(v, properties_.scaled); }
int TQZRHxDownImpl::put_Scaled(bool v) { return Put(kScaled, properties_.scaled, v); }
// Without a form the control always reports itself inactive.
int TQZRHxDownImpl::get_Active(bool* v) { return Get(v, form_ ? form_->isActiveWindow() : false); }
int TQZRHxDownImpl::get_DropTarget(bool* v) { return Get(v, properties_.dropTarget); }
int TQZRHxDownImpl::put_DropTarget(bool v) { return Put(kDropTarget, properties_.dropTarget, v); }
int TQZRHxDownImpl::get_HelpFile(std::string* v) { return Get(v, properties_.helpFile); }
int TQZRHxDownImpl::put_HelpFile(const std::string& v) {
  return Put(kHelpFile, properties_.helpFile, v);
}
int TQZRHxDownImpl::get_DoubleBuffered(bool* v) { return Get(v, properties_.doubleBuffered); }
int TQZRHxDownImpl::put_DoubleBuffered(bool v) {
  return Put(kDoubleBuffered, properties_.doubleBuffered, v);
}
int TQZRHxDownImpl::get_AlignDisabled(bool* v) { return Get(v, false); }
int TQZRHxDownImpl::get_VisibleDockClientCount(std::int32_t* v) { return Get(v, 0); }
int TQZRHxDownImpl::get_Enabled(bool* v) { return Get(v, properties_.enabled); }
int TQZRHxDownImpl::put_Enabled(bool v) { return Put(kEnabled, properties_.enabled, v); }

int TQZRHxDownImpl::AboutBox() { return com::S_OK; }

int TQZRHxDownImpl::StartDownFile(const std::string&, const std::string&, const std::string&,
                                  std::int32_t) {
  return com::S_OK;
}

}  // namespace fetchwell
