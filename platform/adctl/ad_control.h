// A stand-in for the service's advertising control: it shows the page its ini file names
// (with the issue of the host's query filled in), or the service's page that it names once it
// has come, the clipping panel's picture and the
// clip's description in words, and the settings panel's form for the publication's zoom
// and tone, which it stores in the reader's reading-state file; in the clipping and
// settings panels it raises the events those panels wait for. It fetches only that page and
// reports nothing. Main thread only.
#pragma once

#include <QPointer>
#include <string>

#include "platform/adctl/ad_config.h"
#include "platform/adctl/adctl_interface.h"
#include "platform/adctl/page_fetch.h"
#include "platform/adctl/panel_texts.h"

namespace adctl {

class AdPanelWidget;

class CKXFFirstGGCtrl : public com::Unknown, public _DKXFFirstGG_OCX, public IControlWindow {
 public:
  CKXFFirstGGCtrl() = default;
  ~CKXFFirstGGCtrl() override;
  CKXFFirstGGCtrl(const CKXFFirstGGCtrl&) = delete;
  CKXFFirstGGCtrl& operator=(const CKXFFirstGGCtrl&) = delete;

  void* QueryInterface(std::string_view iid) override;

  void InitSys(const std::string& host, const std::string& iniPath, const std::string& query,
               const std::string& reserved) override;
  void QuitSys(const std::string&, const std::string&, const std::string&,
               const std::string&) override;
  std::int32_t GetbDispYesNO() override;
  std::string ReadLineGGFile(const std::string&, const std::string&, const std::string&) override;
  void CutInitSys(const std::string& host, const std::string& iniPath,
                  const std::string& description, const std::string& points,
                  const std::string& picturePath, const std::string&) override;
  std::string StartCutCheckToFile(const std::string&, const std::string&, const std::string&,
                                  const std::string&, const std::string&) override;
  void SetReadInitSys(const std::string& host, const std::string& iniPath,
                      const std::string& readingState,
                      const std::string& readerSettingsPath) override;
  com::ConnectionPoint<_DKXFFirstGG_OCXEvents>& Events() override { return events_; }

  QWidget* CreateControlWindow(QWidget* parent) override;

 private:
  enum class Mode { kNone, kPage, kCut, kSettings };

  void Present();
  void Accept();
  void Cancel();
  void Option(bool checked);

  Mode mode_ = Mode::kNone;
  AdConfig config_;
  std::string servicePage_;  // the page fetched from config_.pageUrl; empty until it came
  PageFetch fetch_;
  IssueNames issue_;
  std::string description_;
  std::string picturePath_;
  std::string points_;
  std::string readingState_;
  std::string readerSettingsPath_;
  bool zoomAnimation_ = true;
  com::ConnectionPoint<_DKXFFirstGG_OCXEvents> events_;
  QPointer<AdPanelWidget> window_;
};

}  // namespace adctl
