/*
 * Shows the control's form: a tab widget with a link-list page and a download-queue page, built
 * once and repainted from HxDownLogic's signals. The form keeps no data of its own. Each Show
 * method copies the logic's current state into the widgets, and the buttons, menu items and
 * double-clicks call the logic's slots, using 1-based queue rows. The option boxes and the timeout
 * edit all go through CheckBox2Click, which hands a whole settings record back to the logic. An
 * event filter lets onKeyPress see or change typed keys when keyPreview is on, and two modal
 * prompts ask about the spider or for a link.
 */
#include "fetchwell/hxdown_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace fetchwell {

namespace {

const QColor kPanelColour(227, 239, 247);
// This is the same colour as the grid header style sheet set in MakeGrid.
const QColor kFixedColour(187, 218, 227);

QFont SongFont(int pixels) {
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(pixels);
  return font;
}

// Without autoFillBackground a child widget doesn't paint its Window role, so the palette colour
// would not show.
void Colour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// Makes one column per width. Rows are added later by the Show methods. There is no row header,
// every row is 20 pixels tall, selection covers whole rows, and cells can't be edited.
QTableWidget* MakeGrid(const std::vector<int>& widths, QWidget* parent) {
  auto* grid = new QTableWidget(0, static_cast<int>(widths.size()), parent);
  for (std::size_t i = 0; i < widths.size(); ++i)
    grid->setColumnWidth(static_cast<int>(i), widths[i]);
  grid->verticalHeader()->setVisible(false);
  grid->verticalHeader()->setDefaultSectionSize(20);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->horizontalHeader()->setStyleSheet(
      QStringLiteral("QHeaderView::section { background-color: rgb(187, 218, 227); }"));
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return grid;
}

// Reuses an existing item and skips the write when the text is unchanged, so frequent refreshes
// don't rewrite every cell. A missing item is created and handed to the grid.
void SetCell(QTableWidget* grid, int row, int column, const std::string& text) {
  const QString value = QString::fromStdString(text);
  if (QTableWidgetItem* item = grid->item(row, column)) {
    if (item->text() != value) item->setText(value);
  } else {
    grid->setItem(row, column, new QTableWidgetItem(value));
  }
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The spider prompt. The Yes button records true and the No button records false. Closing it from
// the title bar sets neither, so answer() keeps whatever answer_ held before.
TQZRHxDownAbout::TQZRHxDownAbout(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("提示"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(SongFont(14));
  setFixedSize(492, 115);
  auto* label = new QLabel(
      QStringLiteral("没有找到PDF或者JPG文档下载链接，是否使用Tessaly网络蜘蛛分析网页链接？"),
      this);
  label->setObjectName("Label1");
  label->setWordWrap(true);
  CheckBox1 = new QCheckBox(QStringLiteral("不再提示我，默认使用网络蜘蛛分析。"), this);
  // Ticked by default here, but AskUseSpider replaces this with the caller's value before the
  // prompt shows.
  CheckBox1->setChecked(true);
  Button1 = new QPushButton(QStringLiteral("是"), this);
  Button2 = new QPushButton(QStringLiteral("否"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CheckBox1, 1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, [this] {
    answer_ = true;
    accept();
  });
  connect(Button2, &QPushButton::clicked, this, [this] {
    answer_ = false;
    reject();
  });
}

// The order matters. The tab widget must exist before either page adds its tab, and BuildQueuePage
// copies CheckBox4's tooltip, so BuildLinkPage has to run first.
TQZRHxDown::TQZRHxDown(HxDownLogic& logic, QWidget* parent) : QWidget(parent), logic_(logic) {
  setWindowTitle(QStringLiteral("Tessaly文件下载器"));
  setFont(SongFont(12));
  resize(600, 400);
  Colour(this, kPanelColour);

  PageControl1 = new QTabWidget(this);
  PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 120px; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PageControl1);
  BuildLinkPage();
  BuildQueuePage();

  connect(&logic_, &HxDownLogic::linksChanged, this, &TQZRHxDown::ShowLinks);
  connect(&logic_, &HxDownLogic::queueChanged, this, &TQZRHxDown::ShowQueue);
  connect(&logic_, &HxDownLogic::logChanged, this, &TQZRHxDown::ShowLog);
  connect(&logic_, &HxDownLogic::settingsChanged, this, &TQZRHxDown::ShowSettings);
  // The logic's activePage is used directly as a tab index: 0 is the link page and 1 is the queue
  // page, in the order they were added.
  connect(&logic_, &HxDownLogic::pageChanged, this,
          [this] { PageControl1->setCurrentIndex(logic_.activePage()); });
  connect(&logic_, &HxDownLogic::panelChanged, this, [this] {
    GroupBox1->setVisible(logic_.analysisPanelVisible());
    Button4->setText(logic_.analysisPanelVisible() ? QStringLiteral("↓") : QStringLiteral("↑"));
  });
  // Only widgets that exist at this point get the filter. Widgets created later, such as the tick
  // boxes that ShowLinks puts into grid cells, are not filtered.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // Fills the grids and the option boxes once from the logic's present state. The log panel stays
  // empty until the first logChanged.
  ShowLinks();
  ShowQueue();
  ShowSettings();
}

void TQZRHxDown::BuildLinkPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Column 0 holds a tick box per row. Columns 1 to 4 show the file name, extension, link text and
  // link.
  StringGrid1 = MakeGrid({25, 127, 47, 138, 352}, page);
  StringGrid1->setHorizontalHeaderLabels({"", QStringLiteral("文件名称"), QStringLiteral("类型"),
                                          QStringLiteral("名称"), QStringLiteral("链接")});
  StringGrid1->setStyleSheet(QStringLiteral("QTableWidget { background: white; border: none; }"));
  layout->addWidget(StringGrid1, 1);

  auto* panel2 = new QWidget(page);
  panel2->setFixedHeight(41);
  Colour(panel2, kPanelColour);
  auto* row2 = new QHBoxLayout(panel2);
  Label1 = new QLabel(panel2);
  Button1 = new QPushButton(QStringLiteral("开始下载阅读 >>"), panel2);
  CheckBox2 = new QCheckBox(QStringLiteral("我愿意将获取到的链接上传共享给其他用户使用"), panel2);
  CheckBox4 = new QCheckBox(QStringLiteral("有获取到下载链接时，自动启动文件下载"), panel2);
  CheckBox4->setToolTip(
      QStringLiteral("当通过面板引导打开网站时,此设置会失效,会自动进入全程自动化"));
  row2->addWidget(Label1);
  row2->addWidget(Button1);
  row2->addWidget(CheckBox2);
  row2->addWidget(CheckBox4);
  layout->addWidget(panel2);

  auto* panel4 = new QWidget(page);
  panel4->setFixedHeight(32);
  auto* row4 = new QHBoxLayout(panel4);
  row4->setContentsMargins(4, 0, 4, 0);
  CheckBox1 = new QCheckBox(QStringLiteral("每次都启用Tessaly网络蜘蛛分析网页链接"), panel4);
  Button3 = new QPushButton(QStringLiteral("启动Tessaly网络蜘蛛分析网页链接"), panel4);
  Button4 = new QPushButton(QStringLiteral("↑"), panel4);
  Button4->setToolTip(QStringLiteral("显示/隐藏网络蜘蛛分析界面"));
  Button2 = new QPushButton(QStringLiteral("增加一个下载链接"), panel4);
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, Button3, Button4, Button2})
    row4->addWidget(w);
  row4->addStretch();
  layout->addWidget(panel4);

  GroupBox1 = new QGroupBox(QStringLiteral("Tessaly网络蜘蛛运行情况："), page);
  GroupBox1->setFixedHeight(138);
  auto* splitter = new QSplitter(GroupBox1);
  Memo1 = new QPlainTextEdit(splitter);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setMinimumWidth(327);
  CppWebBrowser1 = new QTextBrowser(splitter);
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  groupLayout->addWidget(splitter);
  // Starts hidden. panelChanged shows or hides it, and flips Button4's arrow to match.
  GroupBox1->hide();
  layout->addWidget(GroupBox1);

  PageControl1->addTab(page, QStringLiteral("下载链接整理"));

  connect(Button1, &QPushButton::clicked, &logic_, &HxDownLogic::Button1Click);
  connect(Button2, &QPushButton::clicked, &logic_, &HxDownLogic::Button2Click);
  connect(Button3, &QPushButton::clicked, &logic_, &HxDownLogic::Button3Click);
  connect(Button4, &QPushButton::clicked, &logic_, &HxDownLogic::Button4Click);
  // All six option boxes on both pages share CheckBox2Click, which rebuilds the whole settings
  // record rather than the one field that changed.
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox4})
    connect(box, &QCheckBox::clicked, this, &TQZRHxDown::CheckBox2Click);
}

void TQZRHxDown::BuildQueuePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  StringGrid2 = MakeGrid({43, 115, 119, 51, 52, 37, 52, 50, 55, 64}, page);
  StringGrid2->setHorizontalHeaderLabels({QStringLiteral("名称 "), QStringLiteral("下载链接 "),
                                          QStringLiteral("文件名称 "), QStringLiteral("文件大小 "),
                                          QStringLiteral("下载完成 "), QStringLiteral("进度 "),
                                          QStringLiteral("下载速度 "), QStringLiteral("任务状态 "),
                                          QStringLiteral("下载序列 "), QStringLiteral("时间(秒)")});
  StringGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(StringGrid2, 1);

  auto* panel5 = new QWidget(page);
  panel5->setFixedHeight(67);
  Colour(panel5, kFixedColour);
  auto* rows = new QVBoxLayout(panel5);
  auto* line1 = new QHBoxLayout;
  // Shows 150 until ShowSettings replaces it with the logic's value.
  Edit1 = new QLineEdit(QStringLiteral("150"), panel5);
  Edit1->setFixedWidth(31);
  line1->addWidget(new QLabel(QStringLiteral("如果一个文件下载时间超过"), panel5));
  line1->addWidget(Edit1);
  line1->addWidget(
      new QLabel(QStringLiteral("秒，自动设置为跳过下载，以便可以继续后续版面的阅读！"), panel5));
  line1->addStretch();
  Button5 = new QPushButton(QStringLiteral("开始阅读"), panel5);
  line1->addWidget(Button5);
  auto* line2 = new QHBoxLayout;
  CheckBox3 = new QCheckBox(QStringLiteral("下载完成后,自动关闭Tessaly浏览器"), panel5);
  CheckBox5 = new QCheckBox(QStringLiteral("文件下载启动时，同时启动Tessaly原版阅读器"), panel5);
  // Copies CheckBox4's tooltip, so this depends on BuildLinkPage having already run.
  CheckBox5->setToolTip(CheckBox4->toolTip());
  CheckBox6 = new QCheckBox(QStringLiteral("文件下载启动时，将Tessaly浏览器最小化"), panel5);
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBox3, CheckBox5, CheckBox6})
    line2->addWidget(w);
  line2->addStretch();
  rows->addLayout(line1);
  rows->addLayout(line2);
  layout->addWidget(panel5);
  PageControl1->addTab(page, QStringLiteral("文件下载"));

  PopupMenu1 = new QMenu(this);
  auto item = [this](const char* caption, std::function<void()> handler) {
    QAction* action = PopupMenu1->addAction(QString::fromUtf8(caption));
    connect(action, &QAction::triggered, this, handler);
  };
  // Each row-based item passes SelectedQueueRow, which is 1-based, and passes 0 when no row is
  // current.
  item("开始当前任务&", [this] { logic_.N1Click(SelectedQueueRow()); });
  item("停止当前任务&", [this] { logic_.N2Click(SelectedQueueRow()); });
  item("跳过此版文件,不阅读此版&", [this] { logic_.N7Click(SelectedQueueRow()); });
  PopupMenu1->addSeparator();
  item("全部开始&", [this] { logic_.N5Click(); });
  item("全部停止&", [this] { logic_.N6Click(); });
  PopupMenu1->addSeparator();
  item("打开文件夹&", [this] { logic_.N9Click(); });
  item("打开文件&", [this] { logic_.N10Click(SelectedQueueRow()); });
  // For a scroll area the requested point is in viewport coordinates, so it is mapped from the
  // viewport to place the menu under the cursor.
  connect(StringGrid2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenu1->popup(StringGrid2->viewport()->mapToGlobal(at));
  });
  // Grid row 0 is queue row 1, the same numbering that SelectedQueueRow uses.
  connect(StringGrid2, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { logic_.N10Click(row + 1); });

  connect(Button5, &QPushButton::clicked, &logic_, &HxDownLogic::Button5Click);
  for (QCheckBox* box : {CheckBox3, CheckBox5, CheckBox6})
    connect(box, &QCheckBox::clicked, this, &TQZRHxDown::CheckBox2Click);
  // textEdited fires only for typing, not for setText, so ShowSettings rewriting the edit doesn't
  // come back here.
  connect(Edit1, &QLineEdit::textEdited, this, &TQZRHxDown::CheckBox2Click);
}

// Example: with no current row, currentRow() is -1, so this returns 0.
int TQZRHxDown::SelectedQueueRow() const { return StringGrid2->currentRow() + 1; }

// Starts from the logic's current settings, so fields without a widget keep their values, then
// overwrites the seven fields the form shows. The text limit is passed on as typed, without any
// check.
void TQZRHxDown::CheckBox2Click() {
  if (showingSettings_) return;
  UserSettings user = logic_.user();
  user.qzrHx = CheckBox1->isChecked();
  user.upModi = CheckBox2->isChecked();
  user.downEndCloseIe = CheckBox3->isChecked();
  user.qzrHxAutoDown = CheckBox4->isChecked();
  user.startDownReader = CheckBox5->isChecked();
  user.startDownMinIE = CheckBox6->isChecked();
  user.downMaxS = Edit1->text().toStdString();
  logic_.SetUserSettings(user);
}

// setChecked emits no clicked signal and setText no textEdited, so filling the widgets doesn't
// feed back into CheckBox2Click.
void TQZRHxDown::ShowSettings() {
  showingSettings_ = true;
  const UserSettings& user = logic_.user();
  CheckBox1->setChecked(user.qzrHx);
  CheckBox2->setChecked(user.upModi);
  CheckBox3->setChecked(user.downEndCloseIe);
  CheckBox4->setChecked(user.qzrHxAutoDown);
  CheckBox5->setChecked(user.startDownReader);
  CheckBox6->setChecked(user.startDownMinIE);
  // The edit is rewritten only when its text differs. Otherwise a refresh caused by the user's own
  // typing would reset the cursor to the end.
  if (Edit1->text().toStdString() != user.downMaxS) Edit1->setText(Q(user.downMaxS));
  showingSettings_ = false;
}

void TQZRHxDown::ShowLinks() {
  const auto& rows = logic_.linkRows();
  // After clearContents every cell is empty, so SetCell creates fresh items below, and
  // setCellWidget replaces the previous tick box in column 0.
  StringGrid1->clearContents();
  // At least one row remains, so an empty list shows a single blank row.
  StringGrid1->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const int row = static_cast<int>(k);
    // Each box captures its 0-based index k for SetRowTicked, while its tag holds the 1-based row
    // number. Unticking a box also selects its row.
    auto* box = new QCheckBox;
    box->setChecked(rows[k].ticked);
    box->setProperty("tag", row + 1);
    connect(box, &QCheckBox::toggled, this, [this, k, row](bool on) {
      logic_.SetRowTicked(k, on);
      StringGrid1->selectRow(row);  // CheckBox1Click: selects the row named by the tag
    });
    StringGrid1->setCellWidget(row, 0, box);
    SetCell(StringGrid1, row, 1, rows[k].fileName);
    SetCell(StringGrid1, row, 2, rows[k].extension);
    SetCell(StringGrid1, row, 3, rows[k].text);
    SetCell(StringGrid1, row, 4, rows[k].link);
  }
  // Each refresh scrolls back to the top of the list.
  StringGrid1->verticalScrollBar()->setValue(0);
  Label1->setText(Q(logic_.label1()));
  Button1->setEnabled(logic_.button1Enabled());
}

// Cells are updated in place rather than cleared, so the grid keeps its current row and scroll
// position as progress updates arrive. Setting the row count to the queue size plus one drops any
// surplus rows when the queue shrinks.
void TQZRHxDown::ShowQueue() {
  const auto& queue = logic_.queue();
  // The last row is always empty.
  StringGrid2->setRowCount(static_cast<int>(queue.size()) + 1);
  for (std::size_t r = 0; r < queue.size(); ++r)
    for (int c = 0; c < kQueueColumns; ++c)
      SetCell(StringGrid2, static_cast<int>(r), c, queue[r].cells[static_cast<std::size_t>(c)]);
}

// The log panel is rebuilt whole from every log line on each change. The reply text is reset only
// when it differs, since setPlainText would otherwise jump back to the top.
void TQZRHxDown::ShowLog() {
  QString text;
  for (const std::string& line : logic_.log()) text += Q(line) + "\n";
  Memo1->setPlainText(text);
  if (CppWebBrowser1->toPlainText() != Q(logic_.replyText()))
    CppWebBrowser1->setPlainText(Q(logic_.replyText()));
}

// dontAsk works both ways. It seeds the check box, and it receives the box's final state whether
// the user chose yes, chose no or closed the prompt.
bool TQZRHxDown::AskUseSpider(bool& dontAsk) {
  TQZRHxDownAbout prompt(this);
  prompt.CheckBox1->setChecked(dontAsk);
  // Centred on the screen (a dialog is otherwise placed over its owner, or by the window
  // manager): the position is given before it shows, so that window managers keep it.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    prompt.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, prompt.size(),
                                           screen->availableGeometry()));
  }
  // Runs modally and returns only once the prompt closes, so the caller waits for the answer.
  prompt.exec();
  dontAsk = prompt.CheckBox1->isChecked();
  return prompt.answer();
}

// Returns nullopt on Cancel or close. On OK it returns the text as typed, which may be empty.
std::optional<std::string> TQZRHxDown::AskLink(const std::string& title, const std::string& prompt,
                                               const std::string& initial) {
  QInputDialog box(this);
  box.setWindowTitle(Q(title));
  box.setLabelText(Q(prompt));
  box.setTextValue(Q(initial));
  box.setOkButtonText(QStringLiteral("确定"));
  box.setCancelButtonText(QStringLiteral("取消"));
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  return box.textValue().toStdString();
}

// With keyPreview on, each single-character key press on a filtered child goes to onKeyPress
// first. An unchanged code lets the event through, a code of 0 swallows it, and any other code is
// re-sent as a new event. Example: a sink that turns 97 ('a') into 65 makes the child receive "A"
// instead.
bool TQZRHxDown::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && keyPreview && !resending_ && onKeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().size() == 1) {
      // Code units above 32767 become negative in the int16 and convert back unchanged at the
      // re-send.
      std::int16_t code = static_cast<std::int16_t>(key->text().at(0).unicode());
      const std::int16_t given = code;
      onKeyPress(code);
      if (code == given) return false;
      if (code != 0) {
        QKeyEvent changed(QEvent::KeyPress, Qt::Key_unknown, key->modifiers(),
                          QString(QChar(static_cast<char16_t>(code))));
        // sendEvent passes through this same filter again. resending_ makes the second pass skip
        // the sink, so the changed key isn't offered to the sink a second time.
        resending_ = true;
        QApplication::sendEvent(watched, &changed);
        resending_ = false;
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Without keyPreview, only key presses that reach the form itself go to onKeyPress. The event then
// goes on to QWidget's handling with its original text, whatever code the sink returned.
void TQZRHxDown::keyPressEvent(QKeyEvent* event) {
  if (!keyPreview && onKeyPress && event->text().size() == 1) {
    std::int16_t code = static_cast<std::int16_t>(event->text().at(0).unicode());
    onKeyPress(code);
  }
  QWidget::keyPressEvent(event);
}

}  // namespace fetchwell
