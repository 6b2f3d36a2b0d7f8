// Links added by hand, the page analysis and the start of downloading.
#include <fstream>
#include <iterator>

#include "common/ascii_case.h"
#include "common/codepage.h"
#include "common/download_names.h"
#include "common/text_ops.h"
#include "fetchwell/hxdown_logic.h"
#include "platform/win/message_box.h"

namespace fetchwell {

namespace {

// Reads the whole file as bytes and converts it from GBK; a file that cannot be opened gives an
// empty string, so the analysis record then carries no page text.
std::string ReadGbkFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return kxw::FromGbk(std::string(std::istreambuf_iterator<char>(in), {}));
}

bool IsWebAddress(const std::string& url) {
  // The browser's reply test looked for "HTTP:"; https pages are replies as well.
  const std::string upper = kxw::ToAsciiUpper(url);
  // "HTTPS:" needs its own search because it does not contain "HTTP:" as a substring; upper-casing
  // first makes both tests ignore ASCII case.
  return upper.find("HTTP:") != std::string::npos || upper.find("HTTPS:") != std::string::npos;
}

}  // namespace

// The link must end in the current type's link extension, compared ignoring ASCII case; a match is
// appended and the grid is refilled for that same extension, while a mismatch only shows a message
// and leaves the list as it was.
void HxDownLogic::Button2Click() {
  const std::string& ext = currentType_.linkExtension;
  const auto answer = prompts_->AskLink(
      "请输入下载链接", "注意：只能增加一个" + ext + "文件的下载链接！", "http://www.");
  // Cancelling, clearing the box or leaving the initial text unchanged all add nothing.
  if (!answer || answer->empty() || *answer == "http://www.") return;
  if (kxw::EqualsIgnoringAsciiCase(FileExtension(GetUrlFileName(*answer)), ext)) {
    // Links and names are appended together so the two lists stay the same length, index for
    // index.
    list_.links.push_back(*answer);
    list_.names.push_back("新增");
    FillLinkGrid(ext);
  } else {
    win::ShowMessage({"提示", "增加的下载链接文件类型不一致，增加失败！"});
  }
}

void HxDownLogic::Button3Click() { StartAnalysis(false); }

// The order matters: the log is cleared so it shows only this analysis, replies are accepted
// again, and the snapshot of the page's listed links is taken before a reply can overwrite them.
// Without a usable analysis address the request is never sent and AnalysisWithoutLinks runs at
// once.
void HxDownLogic::StartAnalysis(bool forDownload) {
  analysisPanelVisible_ = true;
  emit panelChanged();
  const std::string record = AnalysisRecord(page_, ReadGbkFile(page_.sourceFile));
  log_.clear();
  Log("要分析的网址：" + page_.url);
  Log("要爬行分析的网站：" + kxw::GetUrlHost(page_.url));
  Log("要分析的标题：" + page_.title);
  Log("要分析的网页内容文件：" + page_.sourceFile);
  Log("");
  Log("正在开始上传分析数据，请等待......");
  Log("");
  repliesClosed_ = false;
  fallback_.reset();
  if (forDownload) fallback_ = ListedLinks{list_, linkRows_, currentType_};
  if (!kxw::IsHttpUrl(settings_.analysisUrl)) {
    AnalysisWithoutLinks("没有设置Tessaly网络蜘蛛的地址！");
    return;
  }
  // Any request still running is stopped before the wait is armed; the timer (kAnalysisWaitMs, 20
  // s) is stopped by the reply handler, and its end runs AnalysisTimedOut.
  analysisBrowser_.Stop();
  analysisTimer_.start();
  analysisBrowser_.Post(settings_.analysisUrl, record,
                        [this](const ReplyPage& page) { CppWebBrowser1DocumentComplete(page); });
}

void HxDownLogic::AnalysisTimedOut() {
  analysisTimer_.stop();
  analysisBrowser_.Stop();
  AnalysisWithoutLinks("Tessaly网络蜘蛛没有及时应答！");
}

// Without a snapshot (an analysis started by Button3 or at start-up) only the failure is logged.
// With one, the snapshot is restored and downloaded through StartDownloading(true), which skips
// the few-links check, so this path cannot loop back into another analysis.
void HxDownLogic::AnalysisWithoutLinks(const std::string& reason) {
  analysisTimer_.stop();
  if (!fallback_) {
    LogFailure(reason);
    return;
  }
  // The user asked to download: the page's own links are, rather than nothing.
  Log(reason);
  analysisBrowser_.Stop();
  list_ = std::move(fallback_->list);
  linkRows_ = std::move(fallback_->rows);
  currentType_ = std::move(fallback_->type);
  fallback_.reset();
  label1_ = "提示：找到 " + std::to_string(linkRows_.size()) + " 个下载链接";
  emit linksChanged();
  Log("改为直接下载网页上的 " + std::to_string(linkRows_.size()) + " 个链接。");
  StartDownloading(true);
}

void HxDownLogic::Button4Click() {
  analysisPanelVisible_ = !analysisPanelVisible_;
  emit panelChanged();
}

// Timer2 runs 3 s after a reply is handled and hides the panel once.
void HxDownLogic::Timer2Timer() {
  timer(2).stop();
  analysisPanelVisible_ = false;
  emit panelChanged();
}

void HxDownLogic::CppWebBrowser1DocumentComplete(const ReplyPage& page) {
  // Replies after downloading began, or from a non-web address, are dropped without stopping the
  // wait, so the timeout may still fire.
  if (repliesClosed_ || !IsWebAddress(page.url)) return;
  analysisTimer_.stop();
  replyText_ = page.bodyText;
  emit logChanged();
  // An error page is recognised only by these fragments of its body or title text.
  if (page.failed || page.bodyText.find("请尝试以下操作") != std::string::npos ||
      page.title.find("找不到服务器") != std::string::npos ||
      page.title.find("没有可以显示的页面") != std::string::npos) {
    AnalysisWithoutLinks("上传连接Tessaly网络蜘蛛失败，请检查网络通道是否正常！");
    return;
  }
  // A reply without the marker and one with zero links both end in the same fallback.
  bool hasMarker = false;
  LinkList reply = ParseAnalysisReply(page.bodyText, &hasMarker);
  if (!hasMarker) {
    AnalysisWithoutLinks("分析完成，获取链接总个数为0！");
    return;
  }
  Log("分析完成，获取链接总个数为：" + std::to_string(reply.links.size()));
  Log("");
  if (reply.links.empty()) {
    AnalysisWithoutLinks("分析完成，获取链接总个数为0！");
    return;
  }
  // The page's links, should the reply list none of a configured type.
  LinkList before = list_;
  list_ = std::move(reply);
  // ListFirstFileType fills the grid from the reply; on success the snapshot is dropped so the
  // reply's links are the ones downloaded, and Timer8 (1 s) starts the download when auto-download
  // is set.
  if (ListFirstFileType()) {
    fallback_.reset();
    if (settings_.user.qzrHxAutoDown) timer(8).start();
  } else {
    if (fallback_) fallback_->list = std::move(before);
    AnalysisWithoutLinks("没有找到可阅读文档下载链接，分析失败。请使用手工增加下载链接！");
  }
  // Armed on both branches, so the panel hides 3 s after any reply that got this far.
  timer(2).start();
}

void HxDownLogic::Button1Click() { StartDownloading(false); }

void HxDownLogic::Timer8Timer() {
  timer(8).stop();
  StartDownloading(true);
}

void HxDownLogic::StartDownloading(bool afterAnalysis) {
  // The queue is only replaced in FillQueue, so once filled it refuses every further start.
  if (!queue_.empty()) {
    ShowInformation("文件已经在下载状态中，不能再次提交下载！");
    return;
  }
  // Only a start by the user with two or fewer rows is checked; "Yes" stores no1To2AutoZZ, so
  // later starts go straight to the analysis with the page's links as fallback, while "No"
  // downloads the few rows.
  if (!afterAnalysis && linkRows_.size() <= 2) {
    if (settings_.user.no1To2AutoZZ) {
      StartAnalysis(true);
      return;
    }
    const win::MessageAnswer answer = win::ShowMessage(
        {"提示",
         "获取的链接数量过少，有可能不是正确的可阅读链接！\r\n\r\n"
         "建议使用Tessaly网络蜘蛛进行爬行分析(并且以后这种情况都使用)，请确定是否使用？",
         win::MessageButtons::kYesNo, win::MessageIcon::kInformation});
    if (answer == win::MessageAnswer::kYes) {
      settings_.user.no1To2AutoZZ = true;
      ArmSettingsWrite();
      emit settingsChanged();
      StartAnalysis(true);
      return;
    }
  }
  // Closing replies keeps a late analysis reply from replacing the list while downloads run.
  repliesClosed_ = true;

  std::vector<std::string> links, names;
  for (const LinkRow& row : linkRows_) {
    links.push_back(row.link);
    names.push_back(row.text);
  }
  const std::string record = SharedLinksRecord(page_, links, names);
  // The link grid's rows less 2: one less than the listed links, 0 for one or none.
  const auto count = static_cast<std::int32_t>(linkRows_.empty() ? 0 : linkRows_.size() - 1);
  Fire([&](IQZRHxDownEvents& sink) { sink.OnAllDownLinks(record, {}, {}, count); });
  // The sharing post has no reply handler and is sent only when upModi is on.
  if (settings_.user.upModi) sharingBrowser_.Post(settings_.sharingUrl, record, {});

  FillQueue();
  // Timer5 builds the document pack 3 s later, once StartQueue has set the download folder.
  timer(5).start();
}

}  // namespace fetchwell
