/*
 * Builds the download-centre window: an ad panel on top, then tabs for the task grid with its
 * port-80 option and for the library panel. The window owns a DownloadCore, the TaskCommands that
 * act on it and LibraryActions, each built from the ones before it; the core's signals drive the
 * grid, the row selection, the end of start-up and the start of the ad control. During start-up
 * the window is shown but kept off the screen, and when the core's setup ends it is hidden,
 * resized, centred and retitled. SetSettingsSaved must be called before a port-80 change is saved,
 * because the hook is then called without a test.
 */
#include "client/centre/bt_form.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

#include "client/base/required_hooks.h"
#include "client/centre/centre_log.h"
#include "common/profile.h"
#include "platform/adctl/adctl_interface.h"

namespace {

// The task window's size, set here and again by Timer2Ended after start-up.
constexpr int kWidth = 647;
constexpr int kHeight = 415;
constexpr char kCaption[] = "下载中心_我的刊物";
// The query text handed to the ad control's InitSys.
constexpr char kAdQuery[] = "BN=TBDOWN&BD=TBDOWN&BI=TBDOWN";
// Widths of the first five grid columns; any further column keeps the default width of 64.
constexpr int kColumnWidths[] = {111, 75, 114, 64, 64};

}  // namespace

TBT_Form::TBT_Form(const harrowen::ClientSetup& setup, db::Connection& data,
                   harrowen::DownloadNotices& notices, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint),
      records_(data),
      messages_(this),
      core_(std::make_unique<harrowen::DownloadCore>(setup, records_, notices, screenMessages_)),
      commands_(std::make_unique<harrowen::TaskCommands>(*core_, records_, &messages_)),
      libraryActions_(std::make_unique<harrowen::LibraryActions>(
          records_, setup.DownloadDir, core_->Folders.guideFolder,
          [this](const std::string& key) { return commands_->RemoveTaskByKey(key); })),
      adControl_(com::CreateInstance(adctl::kControlClsid)) {
  setWindowTitle(QString::fromUtf8(kCaption));
  resize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel1 = new QWidget(this);
  // The ad panel keeps a fixed height of 88 pixels; the tab widget takes the rest, with stretch 1.
  Panel1->setFixedHeight(88);
  auto* adLayout = new QVBoxLayout(Panel1);
  adLayout->setContentsMargins(0, 0, 0, 0);
  // The control's window is added only when the control offers IControlWindow; otherwise the panel
  // stays empty.
  if (auto* window = com::As<IControlWindow>(adControl_.get()))
    adLayout->addWidget(window->CreateControlWindow(Panel1));
  layout->addWidget(Panel1);

  PageControl1 = new QTabWidget(this);
  auto* tasks = new QWidget(PageControl1);
  auto* tasksLayout = new QVBoxLayout(tasks);
  tasksLayout->setContentsMargins(0, 0, 0, 0);
  // Starts with one row, the empty last row that ShowRows keeps below the tasks.
  StringGrid1 = new QTableWidget(1, harrowen::kTaskColumns, tasks);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setDefaultSectionSize(18);
  StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid1->horizontalHeader()->setDefaultSectionSize(64);
  for (int column = 0; column < harrowen::kTaskColumns; ++column)
    StringGrid1->setHorizontalHeaderItem(
        column, new QTableWidgetItem(QString::fromUtf8(harrowen::kTaskHeaders[column])));
  for (int column = 0; column < 5; ++column)
    StringGrid1->setColumnWidth(column, kColumnWidths[column]);
  tasksLayout->addWidget(StringGrid1, 1);
  auto* Panel5 = new QWidget(tasks);
  auto* optionLayout = new QVBoxLayout(Panel5);
  auto* note = new QLabel(
      QStringLiteral("说明:如果所有文件下载不了,请选择使用80端口下载,使用80端口会降低下载速度,"
                     "但是比较合适网络有端口限制的用户."),
      Panel5);
  note->setWordWrap(true);
  CheckBox1 = new QCheckBox(QStringLiteral("是否使用80端口下载？"), Panel5);
  optionLayout->addWidget(note);
  optionLayout->addWidget(CheckBox1);
  tasksLayout->addWidget(Panel5);
  PageControl1->addTab(tasks, QStringLiteral("正在下载的作品"));
  // The library tab comes second; ShowPage and PageControl1Change find it by indexOf, not by a
  // fixed index.
  Library = MakeLibraryPanel(harrowen::LibraryPanel::Place::kDownloadCentre, PageControl1);
  PageControl1->addTab(Library, QStringLiteral("我的刊物(包含已下载和未下载的作品)"));
  connect(PageControl1, &QTabWidget::currentChanged, this, &TBT_Form::PageControl1Change);
  layout->addWidget(PageControl1, 1);

  BuildPopupMenu1();
  connect(CheckBox1, &QCheckBox::clicked, this, &TBT_Form::CheckBox1Click);
  // rowsChanged redraws the grid, rowSelected selects a row, setupEnded ends the off-screen
  // start-up view, and resumptionEnded starts the ad control.
  connect(core_.get(), &harrowen::DownloadCore::rowsChanged, this, &TBT_Form::ShowRows);
  connect(core_.get(), &harrowen::DownloadCore::rowSelected, this, &TBT_Form::SelectRow);
  connect(core_.get(), &harrowen::DownloadCore::setupEnded, this, &TBT_Form::Timer2Ended);
  connect(core_.get(), &harrowen::DownloadCore::resumptionEnded, this, &TBT_Form::StartAdPanel);
}

TBT_Form::~TBT_Form() = default;

void TBT_Form::BuildPopupMenu1() {
  PopupMenu1 = new QMenu(this);
  // Adds an item that runs a row command on the grid's current row at the time of the click;
  // currentRow gives -1 when no row is current.
  auto onRow = [this](const char* text, void (harrowen::TaskCommands::*command)(int)) {
    PopupMenu1->addAction(QString::fromUtf8(text), this, [this, command] {
      (commands_.get()->*command)(StringGrid1->currentRow());
    });
  };
  // Adds an item that runs a command taking no row.
  auto onAll = [this](const char* text, void (harrowen::TaskCommands::*command)()) {
    PopupMenu1->addAction(QString::fromUtf8(text), this,
                          [this, command] { (commands_.get()->*command)(); });
  };
  onRow("打开文件", &harrowen::TaskCommands::OpenTaskFile);         // N14
  onRow("开始任务", &harrowen::TaskCommands::StartTask);            // N1
  onRow("停止任务", &harrowen::TaskCommands::StopTask);             // N2
  onRow("删除任务及文件", &harrowen::TaskCommands::DeleteTaskRow);  // N3
  PopupMenu1->addSeparator();
  onAll("打开目录", &harrowen::TaskCommands::OpenDownloadFolder);  // N5
  PopupMenu1->addSeparator();
  onAll("全部开始", &harrowen::TaskCommands::StartAll);  // N7
  onAll("全部停止", &harrowen::TaskCommands::StopAll);   // N8
  // The menu pops up at the click point mapped from the viewport, since the table reports
  // customContextMenuRequested in viewport coordinates.
  StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at));
  });
  // Double-clicking a row opens its file, like the first menu item.
  connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { commands_->OpenTaskFile(row); });
}

harrowen::LibraryPanel* TBT_Form::MakeLibraryPanel(harrowen::LibraryPanel::Place place,
                                                   QWidget* parent) {
  return new harrowen::LibraryPanel(place, records_, *libraryActions_, parent);
}

void TBT_Form::ShowPage(bool taskPage) {
  // Page 0 is the task tab; the library's index is looked up.
  const int page = taskPage ? 0 : PageControl1->indexOf(Library);
  // setCurrentIndex emits currentChanged only on a change, so a page that is already current is
  // refreshed by calling the handler directly.
  if (PageControl1->currentIndex() == page)
    PageControl1Change(page);
  else
    PageControl1->setCurrentIndex(page);
}

void TBT_Form::PageControl1Change(int index) {
  // Only the library tab reloads: first its tree file under the install folder, then the panel's
  // contents.
  if (index != PageControl1->indexOf(Library)) return;
  Library->LoadLibraryTree(core_->Setup().InstallDir + "/" + harrowen::kTreeFileName, false);
  Library->Refill();
}

void TBT_Form::ShowInitPlaceholder(const QWidget& mainWindow) {
  // At x 4000, just below the main window, as wide as the main window and 15 pixels high.
  setGeometry(4000, mainWindow.y() + mainWindow.height(), mainWindow.width(), 15);
  setWindowTitle(QStringLiteral("正在初始化 下载中心_我的刊物......"));
  // Shown, but never on the screen: window managers pull a window placed off the screen back
  // onto it, and the placeholder stood in a corner of the desktop during the login.
  setAttribute(Qt::WA_DontShowOnScreen, true);
  show();
}

void TBT_Form::InitDownloadCentre(const std::string& engineText, const std::string& maxDaysText) {
  core_->InitDownloadCentre(engineText, maxDaysText);
}

void TBT_Form::SetupTaskGrid() { core_->SetupTaskGrid(); }

// Undoes ShowInitPlaceholder and leaves the window hidden: it may show on screen again, gets its
// real size back and is centred on the primary screen, e.g. a 1920x1080 screen puts the 647x415
// window at (636, 332).
void TBT_Form::Timer2Ended() {
  hide();
  setAttribute(Qt::WA_DontShowOnScreen, false);
  resize(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move((screen->geometry().width() - width()) / 2, (screen->geometry().height() - height()) / 2);
  setWindowTitle(QString::fromUtf8(kCaption));
}

void TBT_Form::StartAdPanel() {
  // Runs only once the core signals resumptionEnded; skipped when the control lacks this
  // interface.
  if (auto* control = com::As<_DKXFFirstGG_OCX>(adControl_.get()))
    control->InitSys(adctl::kHostIdentifier, core_->Folders.adConfigFile, kAdQuery, "");
}

void TBT_Form::ShowRows() {
  // rows refers into the core; the grid is filled with updates off, so it is not redrawn after
  // every cell.
  const auto& rows = core_->Rows();
  StringGrid1->setUpdatesEnabled(false);
  StringGrid1->setRowCount(static_cast<int>(rows.size()) + 1);  // and the empty last row
  // r equal to rows.size() is the empty last row, whose cells get empty texts; existing items are
  // reused and only changed texts are set.
  for (int r = 0; r <= static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < harrowen::kTaskColumns; ++c) {
      const QString text =
          r < static_cast<int>(rows.size()) ? QString::fromStdString(rows[r][c]) : QString();
      if (QTableWidgetItem* item = StringGrid1->item(r, c)) {
        if (item->text() != text) item->setText(text);
      } else {
        StringGrid1->setItem(r, c, new QTableWidgetItem(text));
      }
    }
  }
  // A column whose texts do not fit grows to them (the grid scrolls): nothing is cut short.
  for (int c = 0; c < harrowen::kTaskColumns; ++c) {
    // The width before fitting is kept as a floor: resizeColumnToContents may narrow a column, and
    // that is undone, e.g. a 111-pixel column whose texts need 90 stays at 111, while one that
    // needs 150 becomes 150.
    const int width = StringGrid1->columnWidth(c);
    StringGrid1->resizeColumnToContents(c);
    if (StringGrid1->columnWidth(c) < width) StringGrid1->setColumnWidth(c, width);
  }
  StringGrid1->setUpdatesEnabled(true);
}

void TBT_Form::SelectRow(int row) { StringGrid1->selectRow(row); }

void TBT_Form::CheckBox1Click() {
  // Nothing is saved while CheckBox1Tag is nonzero; the box's state still changes.
  if (CheckBox1Tag != 0) return;
  SavePort80Option(core_->Setup().SettingsFile);
}

void TBT_Form::SavePort80Option(const std::string& settingsFile) {
  // Writes "1" or "0" for the box's state under ProtHttp in the section shown; the hook runs only
  // after a successful write.
  if (!kxw::WriteProfileString(settingsFile, "登录配置", "ProtHttp",
                               CheckBox1->isChecked() ? "1" : "0")) {
    // The box keeps the user's choice; the settings in force stay as they were.
    qCDebug(lcCentre) << "the port 80 option was not written to" << settingsFile.c_str();
    win::ShowMessage({"提示", std::string(kPort80NotWritten) + "\n" + settingsFile,
                      win::MessageButtons::kOk, win::MessageIcon::kWarning},
                     this);
    return;
  }
  // Called without a test for emptiness: SetSettingsSaved must have wired it first.
  settingsSaved_();
}

void TBT_Form::SetSettingsSaved(std::function<void()> settingsSaved) {
  // An empty function throws UnwiredHook here, before it is stored, so settingsSaved_ is never
  // empty once it has been set.
  harrowen::RequireHooks("TBT_Form", {{"settingsSaved", bool(settingsSaved)}});
  settingsSaved_ = std::move(settingsSaved);
}
