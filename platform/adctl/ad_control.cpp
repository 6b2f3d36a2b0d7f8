/*
 * Drives one panel at a time through mode_. Each initialising call reloads the ini settings,
 * stores its arguments and sets the mode, and Present then rebuilds the window's whole content
 * from that state. Because of this, calls work whether they come before or after the window
 * exists. The window's buttons and option box call back into Accept, Cancel and Option, which turn
 * the current mode into host events through events_. In page mode an optional fetch replaces the
 * local page once it arrives. The clipping mode's repeat flag lives in one static shared by every
 * control in the process.
 */
#include "platform/adctl/ad_control.h"

#include <QDebug>
#include <QImage>
#include <QString>

#include "common/ascii_case.h"
#include "common/profile.h"
#include "platform/adctl/ad_panel_widget.h"
#include "platform/adctl/cut_protocol.h"
#include "platform/adctl/reading_settings_store.h"

namespace adctl {
namespace {

// Compares the text after the last dot without regard to case: "A.HTM" and "a.html" count, while
// "a.htmx" and a name without a dot do not.
bool IsHtml(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = kxw::ToAsciiLower(std::string_view(path).substr(dot + 1));
  return ext == "htm" || ext == "html";
}

// "连续裁剪": whether the clipping menu comes back after each clip. The reader starts with it
// on; the box keeps the user's choice from one clipping panel to the next.
bool& RepeatClips() {
  static bool repeat = true;
  return repeat;
}

// Joins the five values with "##", writing gamma with six decimals: {"A", 300, 1.2, 10, -5} gives
// "A##300##1.200000##10##-5". QString::number writes a dot as the decimal point whatever the
// locale.
std::string FormatSettings(const ReadingSettings& s) {
  return s.name + "##" + std::to_string(s.zoom) + "##" +
         QString::number(s.gamma, 'f', 6).toStdString() + "##" + std::to_string(s.contrast) + "##" +
         std::to_string(s.brightness);
}

}  // namespace

// window_ is a QPointer, so if the parent has already deleted the window this deletes null and
// does nothing.
CKXFFirstGGCtrl::~CKXFFirstGGCtrl() { delete window_.data(); }

void* CKXFFirstGGCtrl::QueryInterface(std::string_view iid) {
  if (com::SameGuid(iid, _DKXFFirstGG_OCX::kIid)) return static_cast<_DKXFFirstGG_OCX*>(this);
  if (com::SameGuid(iid, IControlWindow::kIid)) return static_cast<IControlWindow*>(this);
  return nullptr;
}

void CKXFFirstGGCtrl::InitSys(const std::string&, const std::string& iniPath,
                              const std::string& query, const std::string&) {
  config_ = LoadAdConfig(iniPath);
  issue_ = ParseIssueQuery(query);
  mode_ = Mode::kPage;
  servicePage_.clear();
  // Cancelling before Present and Start keeps an earlier fetch from replacing the page this call
  // sets up.
  fetch_.Cancel();
  // The local page shows at once; a service page, if one is configured, replaces it only when it
  // comes.
  Present();
  if (!config_.pageUrl.empty())
    fetch_.Start(config_.pageUrl, [this](const std::string& page) {
      // CutInitSys and SetReadInitSys do not cancel the fetch, so a page that arrives after the
      // control has changed panels is dropped here.
      if (mode_ != Mode::kPage) return;
      servicePage_ = page;
      Present();
    });
}

void CKXFFirstGGCtrl::QuitSys(const std::string&, const std::string&, const std::string&,
                              const std::string&) {
  // Back to no panel: Present then sends an empty content, which hides every part of the window.
  mode_ = Mode::kNone;
  servicePage_.clear();
  fetch_.Cancel();
  Present();
}

std::int32_t CKXFFirstGGCtrl::GetbDispYesNO() { return config_.display; }

std::string CKXFFirstGGCtrl::ReadLineGGFile(const std::string&, const std::string&,
                                            const std::string&) {
  return config_.lineReply;
}

void CKXFFirstGGCtrl::CutInitSys(const std::string&, const std::string& iniPath,
                                 const std::string& description, const std::string& points,
                                 const std::string& picturePath, const std::string&) {
  config_ = LoadAdConfig(iniPath);
  // There is no issue here, so the page's placeholders are filled from empty names.
  issue_ = {};
  description_ = description;
  points_ = points;
  picturePath_ = picturePath;
  mode_ = Mode::kCut;
  Present();
  // The host learns the box's state at once, so that the two never start apart.
  const std::string flag = RepeatClips() ? "1" : "0";
  events_.Fire([&](_DKXFFirstGG_OCXEvents& sink) { sink.OnBak1(flag, "", "", ""); });
}

std::string CKXFFirstGGCtrl::StartCutCheckToFile(const std::string&, const std::string&,
                                                 const std::string&, const std::string&,
                                                 const std::string&) {
  // Before CutInitSys or after QuitSys, the host gets an empty answer and no OnCut.
  if (mode_ != Mode::kCut) return {};
  // The outline mapped onto the maximum-zoom image, without the caption lines; the caption
  // band names the clip unless the ini file gives its own text.
  const std::string caption =
      config_.caption.empty() ? DescribeClip(description_) : config_.caption;
  const std::string region = cut::RegionFromPointList(points_, false);
  // The event's texts are copies taken now, so a handler that re-initialises the control cannot
  // change what later handlers receive. An unreadable point list gives an empty region, yet OnCut
  // still fires and the answer stays "OK".
  const std::string file = config_.cutFile;
  const std::string options = config_.cutOptions;
  events_.Fire([&](_DKXFFirstGG_OCXEvents& sink) { sink.OnCut(caption, region, file, options); });
  return "OK";
}

void CKXFFirstGGCtrl::SetReadInitSys(const std::string&, const std::string& iniPath,
                                     const std::string& readingState,
                                     const std::string& readerSettingsPath) {
  config_ = LoadAdConfig(iniPath);
  issue_ = {};
  readingState_ = readingState;
  readerSettingsPath_ = readerSettingsPath;
  // Any stored value other than "0" turns the animation on, and a missing key reads as "1".
  zoomAnimation_ = kxw::ReadProfileString(readerSettingsPath, "MAIN", "BInZoon", "1") != "0";
  mode_ = Mode::kSettings;
  Present();
}

QWidget* CKXFFirstGGCtrl::CreateControlWindow(QWidget* parent) {
  // Later calls return the same window while it lives. Once its parent has destroyed it, the
  // QPointer is null and a new window is made.
  if (window_) return window_;
  window_ = new AdPanelWidget(parent);
  window_->onAccept = [this] { Accept(); };
  window_->onCancel = [this] { Cancel(); };
  window_->onOption = [this](bool checked) { Option(checked); };
  // An earlier initialising call may already have set the mode, so the new window shows it at
  // once.
  Present();
  return window_;
}

void CKXFFirstGGCtrl::Present() {
  if (!window_) return;
  AdPanelWidget::Content content;
  // The fetched page is shown only in page mode and always as HTML. Otherwise the local file is
  // read again on each call, with the issue's names filled in; in kNone the content keeps its
  // empty default.
  if (mode_ == Mode::kPage && !servicePage_.empty()) {
    content.html = true;
    content.page = servicePage_;
  } else if (mode_ != Mode::kNone) {
    content.html = IsHtml(config_.pageFile);
    content.page = FillIssuePlaceholders(LoadPageText(config_.pageFile), issue_, content.html);
  }
  switch (mode_) {
    case Mode::kNone:
      break;
    case Mode::kPage:
      content.mode = AdPanelWidget::Mode::kPage;
      break;
    case Mode::kCut:
      content.mode = AdPanelWidget::Mode::kCut;
      content.line = DescribeClip(description_);
      if (!picturePath_.empty()) content.picture = QImage(QString::fromStdString(picturePath_));
      content.optionText = "连续裁剪";
      content.optionChecked = RepeatClips();
      break;
    case Mode::kSettings:
      content.mode = AdPanelWidget::Mode::kSettings;
      // A reading state that does not parse leaves settings empty: there is no form and no
      // publication line, and Accept keeps the original state text.
      content.settings = ParseReadingState(readingState_);
      if (content.settings) content.line = "刊物：" + ShownPublicationName(content.settings->name);
      content.optionText = "放大时显示动画";
      content.optionChecked = zoomAnimation_;
      break;
  }
  window_->Show(content);
}

void CKXFFirstGGCtrl::Accept() {
  if (mode_ == Mode::kCut) {
    const std::string description = description_;
    const std::string points = points_;
    events_.Fire([&](_DKXFFirstGG_OCXEvents& sink) {
      std::string out1, out2;
      sink.OnStartCutCheck(description, points, &out1, &out2);
    });
  } else if (mode_ == Mode::kSettings) {
    // The animation flag is written and reported whether or not the form's values can be stored; a
    // failed write is only logged.
    const std::string value = zoomAnimation_ ? "1" : "0";
    if (!kxw::WriteProfileString(readerSettingsPath_, "MAIN", "BInZoon", value))
      qWarning() << "the zoom animation setting was not written to" << readerSettingsPath_.c_str();
    std::string state = readingState_;
    // state stays the host's own text unless it parsed and the edited values were stored; in that
    // case it becomes the "##" form of the edited values.
    if (window_ && ParseReadingState(readingState_)) {
      const ReadingSettings edited = window_->EditedSettings();
      if (StoreReadingSettings(readerSettingsPath_, edited)) state = FormatSettings(edited);
    }
    events_.Fire([&](_DKXFFirstGG_OCXEvents& sink) { sink.OnSetOK(value, state, "", ""); });
  }
}

void CKXFFirstGGCtrl::Cancel() {
  if (mode_ == Mode::kCut) {
    // Page mode and no panel fire nothing.
    events_.Fire([](_DKXFFirstGG_OCXEvents& sink) { sink.OnCancel("", "", "", ""); });
  } else if (mode_ == Mode::kSettings) {
    events_.Fire(
        [](_DKXFFirstGG_OCXEvents& sink) { sink.OnSetCancel(kSettingsUnchanged, "", "", ""); });
  }
}

void CKXFFirstGGCtrl::Option(bool checked) {
  // Only the clipping flag reaches the host at once. The settings flag waits in zoomAnimation_
  // until Accept writes it, and Cancel leaves the file unchanged.
  if (mode_ == Mode::kCut) {
    RepeatClips() = checked;
    const std::string flag = checked ? "1" : "0";
    events_.Fire([&](_DKXFFirstGG_OCXEvents& sink) { sink.OnBak1(flag, "", "", ""); });
  } else if (mode_ == Mode::kSettings) {
    zoomAnimation_ = checked;
  }
}

}  // namespace adctl
