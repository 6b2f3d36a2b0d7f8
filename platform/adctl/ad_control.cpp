#include "platform/adctl/ad_control.h"

#include "common/profile.h"
#include "platform/adctl/ad_panel_widget.h"
#include "platform/adctl/cut_protocol.h"

namespace adctl {
namespace {

bool IsHtml(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "htm" || ext == "html";
}

}  // namespace

CKXFFirstGGCtrl::~CKXFFirstGGCtrl() { delete window_.data(); }

void* CKXFFirstGGCtrl::QueryInterface(std::string_view iid) {
  if (com::SameGuid(iid, _DKXFFirstGG_OCX::kIid)) return static_cast<_DKXFFirstGG_OCX*>(this);
  if (com::SameGuid(iid, IControlWindow::kIid)) return static_cast<IControlWindow*>(this);
  return nullptr;
}

void CKXFFirstGGCtrl::InitSys(const std::string&, const std::string& iniPath, const std::string&,
                              const std::string&) {
  config_ = LoadAdConfig(iniPath);
  mode_ = Mode::kPage;
  Present();
}

void CKXFFirstGGCtrl::QuitSys(const std::string&, const std::string&, const std::string&,
                              const std::string&) {
  mode_ = Mode::kNone;
  Present();
}

std::int32_t CKXFFirstGGCtrl::GetbDispYesNO() { return config_.display; }

std::string CKXFFirstGGCtrl::ReadLineGGFile(const std::string&, const std::string&,
                                            const std::string&) {
  return config_.lineReply;
}

void CKXFFirstGGCtrl::CutInitSys(const std::string&, const std::string& iniPath,
                                 const std::string& description, const std::string& points,
                                 const std::string&, const std::string&) {
  config_ = LoadAdConfig(iniPath);
  description_ = description;
  points_ = points;
  mode_ = Mode::kCut;
  Present();
}

std::string CKXFFirstGGCtrl::StartCutCheckToFile(const std::string&, const std::string&,
                                                 const std::string&, const std::string&,
                                                 const std::string&) {
  if (mode_ != Mode::kCut) return {};
  // The outline mapped onto the maximum-zoom image, without the caption lines.
  const std::string caption = config_.caption;
  const std::string region = cut::RegionFromPointList(points_, false);
  const std::string file = config_.cutFile;
  const std::string options = config_.cutOptions;
  events_.Fire([&](_DKXFFirstGG_OCXEvents& sink) { sink.OnCut(caption, region, file, options); });
  return "OK";
}

void CKXFFirstGGCtrl::SetReadInitSys(const std::string&, const std::string& iniPath,
                                     const std::string& readingState,
                                     const std::string& readerSettingsPath) {
  config_ = LoadAdConfig(iniPath);
  readingState_ = readingState;
  readerSettingsPath_ = readerSettingsPath;
  zoomAnimation_ = kxw::ReadProfileString(readerSettingsPath, "MAIN", "BInZoon", "1") != "0";
  mode_ = Mode::kSettings;
  Present();
}

QWidget* CKXFFirstGGCtrl::CreateControlWindow(QWidget* parent) {
  if (window_) return window_;
  window_ = new AdPanelWidget(parent);
  window_->onAccept = [this] { Accept(); };
  window_->onCancel = [this] { Cancel(); };
  window_->onOption = [this](bool checked) { Option(checked); };
  Present();
  return window_;
}

void CKXFFirstGGCtrl::Present() {
  if (!window_) return;
  const std::string page = mode_ == Mode::kNone ? std::string() : LoadPageText(config_.pageFile);
  const bool html = IsHtml(config_.pageFile);
  switch (mode_) {
    case Mode::kNone:
      window_->Show(AdPanelWidget::Mode::kEmpty, {}, false);
      break;
    case Mode::kPage:
      window_->Show(AdPanelWidget::Mode::kPage, page, html);
      break;
    case Mode::kCut:
      window_->Show(AdPanelWidget::Mode::kCut, page, html, description_, "连续裁剪", false);
      break;
    case Mode::kSettings:
      window_->Show(AdPanelWidget::Mode::kSettings, page, html, readingState_, "放大时显示动画",
                    zoomAnimation_);
      break;
  }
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
    const std::string value = zoomAnimation_ ? "1" : "0";
    kxw::WriteProfileString(readerSettingsPath_, "MAIN", "BInZoon", value);
    const std::string state = readingState_;
    events_.Fire([&](_DKXFFirstGG_OCXEvents& sink) { sink.OnSetOK(value, state, "", ""); });
  }
}

void CKXFFirstGGCtrl::Cancel() {
  if (mode_ == Mode::kCut) {
    events_.Fire([](_DKXFFirstGG_OCXEvents& sink) { sink.OnCancel("", "", "", ""); });
  } else if (mode_ == Mode::kSettings) {
    events_.Fire(
        [](_DKXFFirstGG_OCXEvents& sink) { sink.OnSetCancel(kSettingsUnchanged, "", "", ""); });
  }
}

void CKXFFirstGGCtrl::Option(bool checked) {
  if (mode_ == Mode::kCut) {
    const std::string flag = checked ? "1" : "0";
    events_.Fire([&](_DKXFFirstGG_OCXEvents& sink) { sink.OnBak1(flag, "", "", ""); });
  } else if (mode_ == Mode::kSettings) {
    zoomAnimation_ = checked;
  }
}

}  // namespace adctl
