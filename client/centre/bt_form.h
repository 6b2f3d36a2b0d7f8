// The download centre window "下载中心_我的刊物": created hidden at start-up, fourth of the
// program's windows. It presents the download core (its task grid, the port-80 option and
// the advertising panel) and owns it; the library tab is filled by the library.
//
// Main thread only. The data.mdb connection and the notices belong to the main window and
// outlive this window.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "client/downloads/download_core.h"
#include "client/downloads/download_records.h"
#include "client/downloads/task_menu.h"
#include "client/library/library_actions.h"
#include "client/library/library_panel.h"
#include "platform/com/com.h"
#include "platform/win/message_box.h"

class QCheckBox;
class QMenu;
class QTabWidget;
class QTableWidget;

// The port-80 option could not be written to the settings file (named after it).
inline constexpr char kPort80NotWritten[] =
    "是否使用80端口下载的设置无法写入以下文件,没有保存,请检查文件的权限和磁盘空间:";

class TBT_Form : public QWidget {
  Q_OBJECT

 public:
  // The set-up (the main window's) gives the core its folders and settings.
  TBT_Form(const harrowen::ClientSetup& setup, db::Connection& data,
           harrowen::DownloadNotices& notices, QWidget* owner = nullptr);
  ~TBT_Form() override;

  harrowen::DownloadCore& Core() { return *core_; }
  harrowen::DownloadRecords& Records() { return records_; }
  harrowen::TaskCommands& Commands() { return *commands_; }

  // Off screen below the main window, with the set-up caption, while the login sets it up.
  void ShowInitPlaceholder(const QWidget& mainWindow);
  void InitDownloadCentre(const std::string& engineText, const std::string& maxDaysText);
  // The grid emptied; 50 ms later the window hides, takes its size and centres itself, and
  // the resumption follows a second later.
  void SetupTaskGrid();

  // The port-80 option: ignored while the box's tag is not 0 (the settings load sets it),
  // else saved as ProtHttp of "登录配置" in the settings file and the settings reloaded.
  void CheckBox1Click();
  void SavePort80Option(const std::string& settingsFile);
  // What reloads the settings after the centre saved one (the main window's LoadSettings),
  // handed over where the main window attaches the centre. Required: checked here.
  void SetSettingsSaved(std::function<void()> settingsSaved);

  // A library widget over this window's records and commands: the library tab holds one, and
  // the main window's offline panel hosts another with `kMainWindow` (its tree loaded with
  // LoadLibraryTree(install folder + "/ReadTree.TXT", true), refilled each time it shows).
  harrowen::LibraryPanel* MakeLibraryPanel(harrowen::LibraryPanel::Place place, QWidget* parent);
  // The library tab became the active one: its tree loaded once, its view refilled.
  void PageControl1Change(int index);
  // Makes the task page or the library page the current one; the library is refilled also
  // when it was the current page already.
  void ShowPage(bool taskPage);

  // Components, as the other windows reach them.
  QWidget* Panel1 = nullptr;  // the advertising panel
  QTabWidget* PageControl1 = nullptr;
  QTableWidget* StringGrid1 = nullptr;  // header, one row per task, one empty row
  QCheckBox* CheckBox1 = nullptr;
  QMenu* PopupMenu1 = nullptr;  // the task grid's menu; its commands act on the current row
  harrowen::LibraryPanel* Library = nullptr;  // the library tab
  int CheckBox1Tag = 0;

 private:
  void ShowRows();
  void SelectRow(int row);
  void Timer2Ended();
  void StartAdPanel();
  void BuildPopupMenu1();

  harrowen::DownloadRecords records_;
  win::WindowMessages messages_;                 // over this window
  win::WindowMessages screenMessages_{nullptr};  // over no window
  std::unique_ptr<harrowen::DownloadCore> core_;
  std::unique_ptr<harrowen::TaskCommands> commands_;
  std::unique_ptr<harrowen::LibraryActions> libraryActions_;
  com::Object adControl_;
  std::function<void()> settingsSaved_;
};
