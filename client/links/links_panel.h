// The user's links panel of channel 2 (Panel24): a top row with the links menu button
// (报纸杂志收藏夹) and 添加链接>>, and below it the editor (the list, 设为默认, 删除, 删除全部,
// the name and address edits, 添加, << 完成) shown while the panel is 220 pixels high.
//
// Opening channel 2 fetches the user's list from the service into the links file, loads it
// into the menu and the list and opens the first link; << 完成 saves the list as the file and
// posts the file to the service. An edit whose save fails (the file cannot be written, or the
// service does not take it) stays pending: the list keeps it, and the save is tried again at
// the next << 完成 or the next opening of channel 2, before anything is fetched over it. A file
// that holds an edit the service has not taken has a marker beside it (kUnsentSuffix), so the
// edit also outlives a restart of the program.
//
// The fetch and the post run beside the event loop (service_requests.h), one at a time: a
// later one (another opening of channel 2, another << 完成) ends the one still running. The
// list is shown once the fetch has ended; a save shows the saved list at once.
//
// Main thread only. The panel is a widget that fills the host widget it is given (Panel24),
// whose child it is, and whose height it sets.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/links/links_file.h"
#include "client/requests/service_requests.h"

class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace harrowen {

inline constexpr int kLinksPanelCollapsed = 30;
// Beside the links file while it holds an edit that the service has not taken.
inline constexpr char kUnsentSuffix[] = ".unsent";
inline constexpr int kLinksPanelOpen = 220;
inline constexpr char kLinkRefused[] =
    "名称不能为空，名称和链接中不能含有“;”、“ 链接:”或换行等控制字符。";

class LinksPanel : public QWidget {
  Q_OBJECT

 public:
  struct Hooks {
    std::string linksFile;  // LinksFile
    // Required: the panel checks it where it is built.
    std::function<std::string()> saveAddress;  // LinksSaveUrl followed by LinePar
    // The channel browser, as PopuZdyClick. Optional: ConnectLinksPanel sets it right after the
    // panel is built; until then a chosen link opens nothing.
    std::function<void(const std::string&)> openPage;
  };

  LinksPanel(QWidget* panel24, Hooks hooks);

  // Channel 2 opens with the fetch address (page address with the query block).
  void OpenLinksChannel(const std::string& fetchAddress);
  // Reloads the menu and the list from the file (empty when it cannot be read).
  void LoadLinks(const std::string& path);
  // Where a chosen link opens (the channel browser).
  void SetOpenPage(std::function<void(const std::string&)> openPage) {
    hooks_.openPage = std::move(openPage);
  }
  // The links menu's item `index` was chosen.
  void PopuZdyClick(int index);

  void suiButton6Click();   // 报纸杂志收藏夹: the links menu at the mouse
  void suiButton7Click();   // 添加链接>>: the editor
  void suiButton8Click();   // 添加
  void suiButton9Click();   // 删除
  void suiButton10Click();  // 设为默认
  void suiButton11Click();  // 删除全部
  void suiButton12Click();  // << 完成

  int LinkCount() const { return int(LinkItems.size()); }
  const std::vector<Link>& Links() const { return LinkItems; }
  // The list's entries in order.
  std::vector<std::string> ListEntries() const;
  // An edit is waiting to be saved (its file write or its post failed).
  bool SavePending() const;
  // The links list's fetch or a save's post is running.
  bool Busy() const { return request_.Running(); }

  QWidget* Panel24;
  QMenu* suiPopupMenu3 = nullptr;
  QListWidget* suiCheckListBox1 = nullptr;
  QLineEdit* suiEdit1 = nullptr;  // 名称:
  QLineEdit* suiEdit2 = nullptr;  // 链接:
  QPushButton *suiButton6 = nullptr, *suiButton7 = nullptr, *suiButton8 = nullptr,
              *suiButton9 = nullptr, *suiButton10 = nullptr, *suiButton11 = nullptr,
              *suiButton12 = nullptr;

 private:
  void BuildWidgets();
  void SetOpen(bool open);
  // Loads the menu and the list from a file's text (UTF-8).
  void LoadText(const std::string& text);
  void AddListEntry(const std::string& entry);
  // Writes the pending text as the file (marked unsent), then posts an unsent file and drops
  // its marker once the service took it (at once when the service names no save address).
  // `then` runs once that has ended: later, or at once when nothing is posted.
  void TrySave(std::function<void()> then);
  // The list from the file (or the pending edit), and its first link opened.
  void ShowLinks();
  // Loads the pending text when the file could not take it, else the file.
  void Reload();
  std::string UnsentMarker() const;
  bool MarkedUnsent() const;

  Hooks hooks_;
  std::vector<Link> LinkItems;
  QWidget* editor_ = nullptr;
  std::optional<std::string> pendingText_;  // UTF-8, not yet in the file
  ServiceCall request_;                     // the fetch or the post running
};

}  // namespace harrowen
