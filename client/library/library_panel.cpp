/*
 * Shows the library as a tree of views beside or above a three-column grid of issues, and runs the
 * grid's context menu on those issues. Choosing a tree node turns it through ViewOfNode into a
 * view whose rows are read from DownloadRecords into rows_ and shown; kept_ and keptView_ remember
 * that node, so Refill can show it again after a delete or an import. Menu and double-click
 * commands take one-based row numbers (grid row + 1), which RecordOf maps back into rows_, and
 * hand deletes, exports and imports to LibraryActions, reporting through message boxes. The Place
 * chooses the layout, which menu items exist, how an issue is read and which window owns the
 * messages.
 */
#include "client/library/library_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/base/outside_open.h"
#include "client/base/web_address.h"
#include "client/downloads/task_menu.h"
#include "platform/win/folder_dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/shell.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

constexpr int kRowHeight = 21;
// Each tree node stores its image number under this role, and ViewOfNode reads it back to tell
// view nodes from item nodes.
constexpr int kImageRole = Qt::UserRole;

int ImageOf(const QTreeWidgetItem* item) { return item->data(0, kImageRole).toInt(); }

std::string TextOf(const QTreeWidgetItem* item) {
  return item ? item->text(0).toStdString() : std::string();
}

// The folder keeps its trailing separator: "D:/lib/a.kxw" gives "D:/lib/"; a name without a
// separator gives an empty text.
std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string NameOf(const std::string& file) {
  const std::size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// The width a cell of `widget`'s font needs for `text`, with the cell's margins.
int TextWidth(const QWidget& widget, const QString& text) {
  // 12 pixels are added for the cell's margins on both sides.
  return widget.fontMetrics().horizontalAdvance(text) + 12;
}

bool Ask(const char* text, QWidget* owner) {
  // True only when the answer is Yes; a closed box counts as No.
  return win::ShowMessage({"提示", text, win::MessageButtons::kYesNo, win::MessageIcon::kQuestion},
                          owner) == win::MessageAnswer::kYes;
}

}  // namespace

LibraryPanel::LibraryPanel(Place place, DownloadRecords& records, LibraryActions& actions,
                           QWidget* parent)
    : QWidget(parent), place_(place), records_(records), actions_(actions) {
  // ExportIssue and ChooseFolder call the dialogs through these members rather than directly.
  chooseFolder = [this](const std::string& prompt, const std::string& startFolder) {
    return win::BrowseForFolder(prompt, this, startFolder);
  };
  chooseSaveFile = [this](const std::string& startFolder) {
    return win::ChooseFileToSave(this, win::StartFolder(startFolder) + "/报纸1.KXW",
                                 "*.KXW(原版报纸) (*.KXW);;*.KXH(数字版报纸) (*.KXH)");
  };
  // The download centre's tree stands beside the grid; the offline panel's, in the narrow
  // main window, above it (225 pixels high), so that the grid has the window's width.
  const bool beside = place_ == Place::kDownloadCentre;
  auto* layout = new QBoxLayout(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
  layout->setContentsMargins(0, 0, 0, 0);
  Tree = new QTreeWidget(this);
  Tree->setHeaderHidden(true);
  // The nodes' texts keep their whole width ("星期二 [2026-12-08]及以前"); the tree scrolls.
  Tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  Tree->header()->setStretchLastSection(false);
  if (beside)
    Tree->setFixedWidth(170);
  else
    Tree->setFixedHeight(225);
  layout->addWidget(Tree);
  GridPanel = new QWidget(this);
  auto* gridLayout = new QHBoxLayout(GridPanel);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  // The grid starts with two rows; FillLibraryGrid always fills exactly three columns.
  Grid = new QTableWidget(2, 3, GridPanel);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->verticalHeader()->hide();
  // FitColumns relies on this fixed row height to estimate whether the grid scrolls.
  Grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  gridLayout->addWidget(Grid);
  layout->addWidget(GridPanel, 1);
  // The filter sees the panel's resizes, so the columns are fitted again once the panel is laid
  // out.
  GridPanel->installEventFilter(this);
  BuildMenu();
  connect(Tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { FillLibraryGrid(node); });
  // The double-clicked row is zero-based; adding one matches RecordOf.
  connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { Read(row + 1); });
}

void LibraryPanel::BuildMenu() {
  Menu = new QMenu(this);
  // Commands receive the current row + 1; with no current row that is 0, which RecordOf rejects,
  // so the command does nothing.
  auto onRow = [this](const char* text, void (LibraryPanel::*command)(int)) {
    Menu->addAction(QString::fromUtf8(text), this,
                    [this, command] { (this->*command)(Grid->currentRow() + 1); });
  };
  auto onAll = [this](const char* text, void (LibraryPanel::*command)()) {
    Menu->addAction(QString::fromUtf8(text), this, [this, command] { (this->*command)(); });
  };
  // Only the download centre gets the folder and properties items and the whole-library export and
  // import; the main window's labels are shorter.
  const bool centre = place_ == Place::kDownloadCentre;
  onRow("阅读", &LibraryPanel::Read);
  onRow("查看介绍 或 重新下载", &LibraryPanel::OpenIntroduction);
  if (centre) {
    onRow("打开所在文件夹", &LibraryPanel::OpenFolder);
    onRow("文件属性", &LibraryPanel::ShowProperties);
  }
  Menu->addSeparator();
  onRow(centre ? "删除当前选择的刊物文件" : "删除", &LibraryPanel::DeleteIssue);
  onAll(centre ? "删除当前所有的刊物文件" : "全部删除", &LibraryPanel::DeleteAll);
  Menu->addSeparator();
  onRow(centre ? "导出当前选择的刊物文件" : "导出刊物文件", &LibraryPanel::ExportIssue);
  onAll(centre ? "导出当前所有的刊物文件" : "导出所有刊物文件", &LibraryPanel::ExportView);
  if (centre) {
    Menu->addSeparator();
    onAll("导出全部刊物文件", &LibraryPanel::ExportLibrary);
    onAll("导入全部刊物文件", &LibraryPanel::ImportLibrary);
  }
  Grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Grid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { Menu->popup(Grid->viewport()->mapToGlobal(at)); });
}

bool LibraryPanel::LoadLibraryTree(const std::string& treeFile, bool selectLast) {
  // The tree loads once: later calls answer true without reading `treeFile`. A file that cannot be
  // opened leaves loaded_ false, so a later call tries again.
  if (loaded_) return true;
  std::ifstream in(treeFile, std::ios::binary);
  if (!in) return false;
  loaded_ = true;
  const std::vector<TreeLine> lines = ParseTreeText(
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  // currentItemChanged is blocked while rebuilding, so FillLibraryGrid does not run for each
  // inserted node.
  const QSignalBlocker blocker(Tree);
  Tree->clear();
  std::vector<QTreeWidgetItem*> parents;
  for (const TreeLine& line : lines) {
    // `parents` holds the last node at each depth; cutting it to the line's depth hangs the new
    // node under the last node one level up. Depths 0, 1, 2, 1 give a root, a child A, a node
    // under A, then a child B under the root.
    parents.resize(line.depth);
    auto* item = parents.empty() ? new QTreeWidgetItem(Tree) : new QTreeWidgetItem(parents.back());
    item->setText(0, QString::fromStdString(line.text));
    // Depth 0 gets image 0, depth 1 kViewImage, and deeper nodes kItemImage.
    item->setData(0, kImageRole, line.depth == 0 ? 0 : line.depth == 1 ? kViewImage : kItemImage);
    parents.push_back(item);
  }
  QTreeWidgetItem* root = Tree->topLevelItem(0);
  // A tree without a root or without any child under the root selects nothing and leaves the grid
  // unfilled.
  if (!root || root->childCount() == 0) return true;
  QTreeWidgetItem* today = nullptr;
  // Today's day nodes go under the root's first child; `today` ends as the last one added, or null
  // when DayNodeTexts gives none.
  for (const std::string& text : DayNodeTexts(LocalToday())) {
    today = new QTreeWidgetItem(root->child(0));
    today->setText(0, QString::fromStdString(text));
    today->setData(0, kImageRole, kItemImage);
  }
  Tree->expandAll();
  // Beside the grid, the tree is as wide as its nodes need (at least its design width).
  if (place_ == Place::kDownloadCentre) {
    // Called through QAbstractItemView, where sizeHintForColumn is public; the frame and scroll
    // bar widths are added so the widest node fits.
    const int need = static_cast<QAbstractItemView*>(Tree)->sizeHintForColumn(0) +
                     2 * Tree->frameWidth() + Tree->verticalScrollBar()->sizeHint().width();
    Tree->setFixedWidth(std::max(170, need));
  }
  // With selectLast the root's last child is chosen; otherwise the last day node, which may be
  // null, and then FillLibraryGrid returns false.
  QTreeWidgetItem* chosen = selectLast ? root->child(root->childCount() - 1) : today;
  Tree->setCurrentItem(chosen);
  FillLibraryGrid(chosen);
  return true;
}

bool LibraryPanel::FillLibraryGrid(QTreeWidgetItem* node) {
  if (!node) return false;
  const std::optional<ViewChoice> view =
      ViewOfNode(ImageOf(node), TextOf(node), TextOf(node->parent()));
  if (!view) return false;
  std::optional<std::vector<DownloadRecord>> rows = records_.Library(view->view, view->value);
  if (!rows) {
    // After the error message the grid is filled from an empty list, so it clears rather than
    // keeping rows of another view.
    win::ShowMessage({"", kLibraryQueryError, win::MessageButtons::kOk, win::MessageIcon::kError},
                     place_ == Place::kDownloadCentre ? nullptr : this);
    rows.emplace();
  }
  rows_ = std::move(*rows);
  const ViewColumns& columns = ColumnsOf(view->view);
  Grid->setUpdatesEnabled(false);
  Grid->clearContents();
  // An empty view still shows one blank row.
  Grid->setRowCount(rows_.empty() ? 1 : static_cast<int>(rows_.size()));
  for (int c = 0; c < 3; ++c)
    Grid->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(columns.headers[c])));
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    const std::vector<std::string> cells = CellsOf(view->view, rows_[r]);
    for (int c = 0; c < 3; ++c)
      Grid->setItem(r, c, new QTableWidgetItem(QString::fromStdString(cells[c])));
  }
  // The node is remembered only after a fill, so Refill and the resize filter act only on a view
  // that was shown.
  kept_ = node;
  keptView_ = *view;
  FitColumns();
  Grid->setUpdatesEnabled(true);
  return true;
}

// The grid's columns for the panel's width, again whenever the panel changes size (the
// grid may be filled before its panel is laid out).
void LibraryPanel::FitColumns() {
  const ViewColumns& columns = ColumnsOf(keptView_.view);
  const int width = GridPanel->width();
  const bool dayView =
      keptView_.view == LibraryView::kOneDay || keptView_.view == LibraryView::kDayAndBefore;
  // Each column is at least as wide as its texts and its header: a grid wider than its
  // panel scrolls rather than cutting a name short.
  int widths[3] = {columns.widths[0], columns.widths[1],
                   TextWidth(*Grid->horizontalHeader(), Grid->horizontalHeaderItem(2)->text())};
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r)
    for (int c = 0; c < 3; ++c)
      if (const QTableWidgetItem* item = Grid->item(r, c))
        widths[c] = std::max(widths[c], TextWidth(*Grid, item->text()));
  Grid->setColumnWidth(0, widths[0]);
  Grid->setColumnWidth(1, widths[1]);
  // The last column takes the rest of the panel, and the scroll bar's width when no scroll
  // bar is needed.
  const bool scrolls =
      static_cast<int>(rows_.size()) * kRowHeight + 2 * kRowHeight >= GridPanel->height();
  // How far the first two columns outgrew their design widths, taken off the last column's share.
  const int grown = widths[0] + widths[1] - columns.widths[0] - columns.widths[1];
  // With a panel 600 wide, a view that is not a day view, no growth and no scroll bar, the last
  // column gets 600 − 210 + 16 = 406, never less than its own texts need.
  Grid->setColumnWidth(
      2, std::max(widths[2], width - (dayView ? 201 : 210) - grown + (scrolls ? 0 : 16)));
}

bool LibraryPanel::eventFilter(QObject* watched, QEvent* event) {
  // Resizes before the first fill are ignored; keptView_ is only valid once kept_ is set.
  if (watched == GridPanel && event->type() == QEvent::Resize && kept_) FitColumns();
  return QWidget::eventFilter(watched, event);
}

void LibraryPanel::Refill() {
  // Reads the same node's rows again, so the grid shows the records as they are after a delete or
  // an import.
  if (kept_) FillLibraryGrid(kept_);
}

const DownloadRecord* LibraryPanel::RecordOf(int row) const {
  // Rows are one-based: 0 or a number beyond rows_ gives null.
  return row >= 1 && row <= static_cast<int>(rows_.size()) ? &rows_[row - 1] : nullptr;
}

void LibraryPanel::Inform(const char* text) {
  // In the download centre the message has no owner; Warn always belongs to the panel.
  win::ShowMessage({"提示", text, win::MessageButtons::kOk, win::MessageIcon::kInformation},
                   place_ == Place::kDownloadCentre ? nullptr : this);
}

void LibraryPanel::Warn(const std::string& text) {
  win::ShowMessage({"提示", text, win::MessageButtons::kOk, win::MessageIcon::kWarning}, this);
}

void LibraryPanel::Read(int row) {
  const DownloadRecord* record = RecordOf(row);
  if (!record) return;
  // The main window opens the file outside; the download centre opens it itself, with its messages
  // tied to this panel.
  if (place_ == Place::kMainWindow) {
    OpenDocumentOutside(record->Locat_DownFileName);
  } else {
    win::WindowMessages messages(this);
    OpenIssueFile(record->Locat_DownFileName, messages);
  }
}

void LibraryPanel::OpenIntroduction(int row) {
  const DownloadRecord* record = RecordOf(row);
  if (!record) return;
  if (record->JsBzKwUrl.empty())
    Inform("抱歉，本刊物没有介绍！");
  else
    OpenWebAddress(record->JsBzKwUrl);
}

void LibraryPanel::OpenFolder(int row) {
  if (const DownloadRecord* record = RecordOf(row))
    OpenFolderOutside(FolderOf(record->Locat_DownFileName));
}

void LibraryPanel::ShowProperties(int row) {
  const DownloadRecord* record = RecordOf(row);
  if (!record) return;
  std::error_code error;
  // A size that cannot be read shows as 0.00M; 3,145,728 bytes show as 3.00M.
  const auto size = fs::file_size(record->Locat_DownFileName, error);
  char megabytes[32];
  std::snprintf(megabytes, sizeof megabytes, "%.2fM",
                error ? 0.0 : static_cast<double>(size) / 1024 / 1024);
  const std::string text = "作品名称和发布日期：" + NameOf(record->BookName) + "\r\n\r\n文件名：" +
                           NameOf(record->Locat_DownFileName) + "\r\n\r\n文件大小：" + megabytes +
                           "\r\n\r\n所在文件夹：" + FolderOf(record->Locat_DownFileName);
  win::ShowMessage({"提示", text, win::MessageButtons::kOk, win::MessageIcon::kInformation});
}

void LibraryPanel::DeleteIssue(int row) {
  const DownloadRecord* record = RecordOf(row);
  if (!record) return;
  // The grid is refilled whether or not the delete worked, so it shows what is left.
  if (!actions_.DeleteIssue(*record)) Warn(kRecordNotDeleted);
  Refill();
}

void LibraryPanel::DeleteAll() {
  // Nothing happens while no view is shown or when the user declines.
  if (!kept_ || !Ask("您确认全部删除吗？", this)) return;
  if (!actions_.DeleteView(keptView_)) Warn(kRecordNotDeleted);
  Refill();
}

void LibraryPanel::ExportIssue(int row) {
  const DownloadRecord* record = RecordOf(row);
  if (!record) return;
  std::string target = chooseSaveFile(lastFolder_);
  if (target.empty()) return;
  // The folder is remembered before the overwrite question, so even a declined export starts there
  // next time.
  lastFolder_ = fs::path(target).parent_path().string();
  std::error_code error;
  if (fs::exists(target, error) && !Ask("文件已经存在,是否覆盖？", this)) return;
  const std::string extension = LibraryActions::LowerExtension(record->Locat_DownFileName);
  // In the download centre a target whose lowered extension differs gets the issue's own appended:
  // a ".kxh" issue saved as "报纸1.KXW" becomes "报纸1.KXW.kxh", while a ".kxw" issue keeps that name.
  if (place_ == Place::kDownloadCentre && LibraryActions::LowerExtension(target) != extension)
    target += extension;
  if (!LibraryActions::CopyReplacing(record->Locat_DownFileName, target))
    Warn(FailureText(kExportFailed, {{target}, {}}));
}

void LibraryPanel::ExportView() {
  if (rows_.empty()) return;
  // The download centre's view export writes the index and torrents; the main window's copies
  // files as ".KXW" without them.
  if (place_ == Place::kDownloadCentre) return ExportWithIndex(rows_);
  const std::string folder = ChooseFolder("请选择文件夹:");
  if (folder.empty()) return;
  Report(actions_.ExportFiles(rows_, folder), kExportDone, kExportFailed);
}

void LibraryPanel::ExportLibrary() {
  // Nothing happens while the shown view has no rows; otherwise the rows of LibraryView::kExport
  // are exported, not the view's.
  if (rows_.empty()) return;
  const auto rows = records_.Library(LibraryView::kExport);
  if (!rows) return Warn(kLibraryQueryError);
  ExportWithIndex(*rows);
}

void LibraryPanel::ExportWithIndex(const std::vector<DownloadRecord>& rows) {
  const std::string folder = ChooseFolder("请选择文件夹:");
  if (folder.empty()) return;
  Report(actions_.ExportWithIndex(rows, folder), kExportWithIndexDone, kExportFailed);
}

void LibraryPanel::Report(const TransferFailures& failures, const char* done,
                          const char* failedHead) {
  if (failures.empty())
    Inform(done);
  else
    Warn(FailureText(failedHead, failures));
}

std::string LibraryPanel::ChooseFolder(const char* prompt) {
  const std::string folder = chooseFolder(prompt, lastFolder_);
  // A cancelled dialog keeps the last folder.
  if (!folder.empty()) lastFolder_ = folder;
  return folder;
}

void LibraryPanel::ImportLibrary() {
  // Only a Yes deletes everything first, through the kExport view with an empty value; a failed
  // delete warns, but the import still goes on.
  if (Ask("在导入之前您需要删除现有的全部数据吗？", this) &&
      !actions_.DeleteView({LibraryView::kExport, {}}))
    Warn(kRecordNotDeleted);
  // The grid is refilled before the folder dialog, so it already shows the deletion; a cancelled
  // dialog refills it again and stops.
  Refill();
  const std::string folder = ChooseFolder("请选择导入文件夹:");
  if (folder.empty()) return Refill();
  // Only the failures are reported; the counts of rows added and already held are not shown.
  Report(actions_.Import(folder).failures, kImportDone, kImportFailed);
  Refill();
}

}  // namespace harrowen
