#include "install/reader_panels.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/codepage.h"
#include "common/profile.h"

namespace install {
namespace {

// The pages share the reader's colours: background RGB(247, 243, 247), text dark grey.
#define KXW_PAGE_STYLE "<body style=\"background:#f7f3f7; color:#333333; font-family:宋体;\">"

// Shown whenever the reader waits: for an issue that is still arriving (the progress line
// below the page says how far it is) and with no issue at all (a start without a path, the
// new-document command), so it speaks of no download.
constexpr char kFirstPage[] =
    "<html>" KXW_PAGE_STYLE
    "<h2 align=\"center\" style=\"color:#c00000;\">%BN%</h2>"
    "<p align=\"center\" style=\"font-size:large;\">%BD%</p>"
    "<p align=\"center\">欢迎使用 Tessaly 阅读器。</p>"
    "<p align=\"center\" style=\"color:#666666;\">阅读小提示：想看哪就点哪，点击鼠标左键放大，"
    "在屏幕左边或右边按下鼠标右键翻页。</p>"
    "</body></html>";

constexpr char kTopPage[] =
    "<html>" KXW_PAGE_STYLE
    "<p style=\"margin:0;\"><b>%BN%</b> %BD% — 点击版面任意位置即可放大，拖动可移动版面。</p>"
    "</body></html>";

constexpr char kCutPage[] =
    "<html>" KXW_PAGE_STYLE
    "<p style=\"margin:0;\">按“确定”保存下面的剪报图片，按“取消”放弃本次剪报。</p>"
    "</body></html>";

constexpr char kSetPage[] =
    "<html>" KXW_PAGE_STYLE
    "<p style=\"margin:0;\">为这份刊物设置放大比例和画面的伽马值、对比度、亮度，"
    "下次打开刊物时生效。</p>"
    "</body></html>";

}  // namespace

const std::vector<PanelFile>& ReaderPanelFiles() {
  static const std::vector<PanelFile> files = {
      {"FirstConfig.ini", "[MAIN]\r\nPage=Panels\\FirstPage.htm\r\nDisp=1\r\n", false},
      {"TopConfig.ini", "[MAIN]\r\nPage=Panels\\TopPage.htm\r\nDisp=1\r\n", false},
      {"CutConfig.ini", "[MAIN]\r\nPage=Panels\\CutPage.htm\r\nCutOptions=AUTOOUT\r\n", false},
      {"SetConfig.ini", "[MAIN]\r\nPage=Panels\\SetPage.htm\r\n", false},
      {"Panels/FirstPage.htm", kFirstPage, true},
      {"Panels/TopPage.htm", kTopPage, true},
      {"Panels/CutPage.htm", kCutPage, true},
      {"Panels/SetPage.htm", kSetPage, true},
  };
  return files;
}

std::string WriteReaderPanelFiles(const std::string& readerFolder) {
  namespace fs = std::filesystem;
  for (const PanelFile& file : ReaderPanelFiles()) {
    const fs::path path = fs::path(readerFolder) / file.path;
    const std::string bytes = kxw::ToGbk(file.text);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::exists(status)) {
      // Settings stay as the user or the client left them; a page pointed elsewhere too.
      if (!file.installerOwned || fs::is_symlink(status)) continue;
      std::ifstream in(path, std::ios::binary);
      const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == bytes) continue;
    }
    fs::create_directories(path.parent_path(), error);
    if (!kxw::ReplaceFileBytes(path.string(), bytes)) return "cannot write " + path.string();
  }
  return {};
}

}  // namespace install
