// The library's widget: the tree of views beside the grid of the chosen view's issues, with the
// grid's menu. It stands in two places that differ only in their menu: the download centre's
// library tab and the main window's offline panel. Both load their tree and fill their grid
// with the same code, over the download records.
//
// Main thread only. The records and the actions belong to the download centre and outlive the
// panel. The folder and save-file pickers can be replaced (tests answer them without a screen).
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "client/downloads/download_records.h"
#include "client/library/library_actions.h"
#include "client/library/library_views.h"

class QMenu;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace harrowen {

class LibraryPanel : public QWidget {
  Q_OBJECT

 public:
  enum class Place { kDownloadCentre, kMainWindow };
  LibraryPanel(Place place, DownloadRecords& records, LibraryActions& actions,
               QWidget* parent = nullptr);

  // Loads the tree once (later calls do nothing), adds the day nodes of today and selects
  // today's node, or the root's last child with `selectLast`. False when the file is missing.
  bool LoadLibraryTree(const std::string& treeFile, bool selectLast);
  // Fills the grid for `node` when it is a view and keeps it; false (grid left alone) otherwise.
  bool FillLibraryGrid(QTreeWidgetItem* node);
  // Refills the grid from the node kept last.
  void Refill();
  // The records of the grid's rows, in the grid's order.
  const std::vector<DownloadRecord>& Rows() const { return rows_; }

  // The menu's commands on a grid row (1 for the first record); a row without a record does
  // nothing.
  void Read(int row);
  // 查看介绍: the issue's introduction address in the browser; only a web address opens.
  void OpenIntroduction(int row);
  void OpenFolder(int row);
  void ShowProperties(int row);
  void DeleteIssue(int row);
  void DeleteAll();
  void ExportIssue(int row);
  void ExportView();
  void ExportLibrary();
  void ImportLibrary();

  // The folder and file pickers; they start in `startFolder`, the folder of the last export
  // or import (the home folder before the first). Never unset: the constructor sets the
  // desktop's dialogs over this panel.
  std::function<std::string(const std::string& prompt, const std::string& startFolder)>
      chooseFolder;
  std::function<std::string(const std::string& startFolder)> chooseSaveFile;

  QTreeWidget* Tree = nullptr;
  QTableWidget* Grid = nullptr;
  QWidget* GridPanel = nullptr;
  QMenu* Menu = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenu();
  // Sets the column widths of the kept view for the panel's width.
  void FitColumns();
  const DownloadRecord* RecordOf(int row) const;
  void Inform(const char* text);
  void Warn(const std::string& text);
  // `done` when nothing failed, else the failures under `failedHead`.
  void Report(const TransferFailures& failures, const char* done, const char* failedHead);
  void ExportWithIndex(const std::vector<DownloadRecord>& rows);
  // A folder for an export or import, remembered for the next one.
  std::string ChooseFolder(const char* prompt);

  Place place_;
  DownloadRecords& records_;
  LibraryActions& actions_;
  bool loaded_ = false;
  std::string lastFolder_;  // of the last export or import
  QTreeWidgetItem* kept_ = nullptr;
  ViewChoice keptView_;
  std::vector<DownloadRecord> rows_;
};

}  // namespace harrowen
