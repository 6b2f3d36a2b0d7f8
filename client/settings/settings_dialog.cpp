#include "client/settings/settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/base/required_hooks.h"
#include "client/settings/autostart_entry.h"
#include "client/settings/proxy_settings.h"
#include "client/settings/settings_log.h"
#include "platform/win/folder_dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/screen_place.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Two radio buttons of their own group, in a row.
QHBoxLayout* RadioPair(QWidget* owner, QRadioButton*& on, const char* onText, QRadioButton*& off,
                       const char* offText) {
  auto* row = new QHBoxLayout();
  auto* group = new QButtonGroup(owner);
  on = new QRadioButton(QString::fromUtf8(onText), owner);
  off = new QRadioButton(QString::fromUtf8(offText), owner);
  group->addButton(on);
  group->addButton(off);
  row->addWidget(on);
  row->addWidget(off);
  row->addStretch(1);
  return row;
}

}  // namespace

TForm3::TForm3(QWidget* owner) : QWidget(owner, Qt::Dialog) {
  setWindowTitle(QStringLiteral("系统设置"));
  UserAutostartFolder = harrowen::UserAutostartFolder();
  AllUsersAutostartFolder = harrowen::AllUsersAutostartFolder();
  readDesktopProxy = [] { return ReadDesktopProxy(harrowen::SystemDesktopProxySources()); };

  auto* columns = new QHBoxLayout(this);
  auto* network = new QGroupBox(QStringLiteral("网络设置"), this);
  auto* net = new QFormLayout(network);
  auto* proxyChoice =
      RadioPair(this, RadioButton1, "使用浏览器的网络设置", RadioButton2, "使用自定义的网络设置");
  proxyChoice->setDirection(QBoxLayout::TopToBottom);  // each whole in the narrow group
  net->addRow(proxyChoice);
  suiComboBox1 = new QComboBox(network);
  for (const char* text : harrowen::kProxyTypeTexts) suiComboBox1->addItem(QString::fromUtf8(text));
  net->addRow(QStringLiteral("类型："), suiComboBox1);
  HostEdit = new QLineEdit(network);
  net->addRow(QStringLiteral("地址："), HostEdit);
  PortEdit = new QLineEdit(network);
  net->addRow(QStringLiteral("端口："), PortEdit);
  UserEdit = new QLineEdit(network);
  net->addRow(QStringLiteral("用户："), UserEdit);
  PasswordEdit = new QLineEdit(network);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  net->addRow(QStringLiteral("密码："), PasswordEdit);
  DomainEdit = new QLineEdit(network);
  net->addRow(QStringLiteral("域(可不填)："), DomainEdit);
  columns->addWidget(network);

  auto* right = new QVBoxLayout();
  right->addWidget(
      new QLabel(QStringLiteral("点击一个刊物下载并且启动阅读器后,下载管理器是:"), this));
  AfterReadGroup = new QButtonGroup(this);
  auto* afterRead = new QHBoxLayout();
  int index = 0;
  for (const char* text : {"自动弹出", "不弹出,不隐藏", "自动隐藏到屏幕顶部"}) {
    auto* button = new QRadioButton(QString::fromUtf8(text), this);
    AfterReadGroup->addButton(button, index++);
    afterRead->addWidget(button);
  }
  right->addLayout(afterRead);
  right->addWidget(new QLabel(QStringLiteral("下载的文件存放在本地的文件夹:"), this));
  auto* folderRow = new QHBoxLayout();
  FolderEdit = new QLineEdit(this);
  auto* suiButton3 = new QPushButton(QStringLiteral("选择文件夹"), this);
  folderRow->addWidget(FolderEdit);
  folderRow->addWidget(suiButton3);
  right->addLayout(folderRow);
  right->addWidget(new QLabel(QStringLiteral("下载完成第一版时是否自动弹出阅读器:"), this));
  right->addLayout(RadioPair(this, PopupOn, "自动弹出", PopupOff, "不弹出"));
  auto* soundRow = new QHBoxLayout();
  soundRow->addWidget(new QLabel(QStringLiteral("提示声音设置:"), this));
  SoundEdit = new QLineEdit(this);
  auto* suiButton4 = new QPushButton(QStringLiteral("..."), this);
  soundRow->addWidget(SoundEdit);
  soundRow->addWidget(suiButton4);
  right->addLayout(soundRow);
  OwnBrowserBox = new QCheckBox(QStringLiteral("使用Tessaly自带的浏览器打开网页"), this);
  right->addWidget(OwnBrowserBox);
  auto* bossRow = RadioPair(this, BossF3, "Ctrl+F3", BossF4, "Ctrl+F4");
  bossRow->insertWidget(0, new QLabel(QStringLiteral("显示老板键设置:"), this));
  right->addLayout(bossRow);
  auto* shutdown = new QGroupBox(QStringLiteral("下载完毕自动关机热键"), this);
  shutdown->setLayout(RadioPair(this, ShutdownF6, "Ctrl+F6", ShutdownF7, "Ctrl+F7"));
  shutdown->hide();
  right->addLayout(
      RadioPair(this, RadioButton3, "开机启动Tessaly", RadioButton4, "开机不启动Tessaly"));
  StartAutoDownBox = new QCheckBox(QStringLiteral("软件启动后,自动下载上次未完成的作品"), this);
  right->addWidget(StartAutoDownBox);
  TrayIconBox = new QCheckBox(QStringLiteral("在任务栏显示图标"), this);
  right->addWidget(TrayIconBox);
  auto* buttons = new QHBoxLayout();
  auto* suiButton1 = new QPushButton(QStringLiteral("确定"), this);
  auto* suiButton2 = new QPushButton(QStringLiteral("取消"), this);
  buttons->addStretch(1);
  buttons->addWidget(suiButton1);
  buttons->addWidget(suiButton2);
  right->addLayout(buttons);
  columns->addLayout(right);

  connect(suiButton1, &QPushButton::clicked, this, &TForm3::suiButton1Click);
  connect(suiButton2, &QPushButton::clicked, this, &TForm3::suiButton2Click);
  connect(suiButton3, &QPushButton::clicked, this, &TForm3::suiButton3Click);
  connect(suiButton4, &QPushButton::clicked, this, &TForm3::suiButton4Click);
  connect(RadioButton1, &QRadioButton::clicked, this, &TForm3::RadioButton1Click);
  // Its design size, or larger where the texts need more: none is cut short.
  setFixedSize(sizeHint().expandedTo(QSize(605, 282)));
}

void TForm3::Fill(const harrowen::LoginSettings& s) {
  RadioButton1->setChecked(s.useBrowserProxy);
  RadioButton2->setChecked(!s.useBrowserProxy);
  suiComboBox1->setCurrentIndex(
      s.proxyType >= 0 && s.proxyType < harrowen::kProxyTypeCount ? s.proxyType : 0);
  HostEdit->setText(Q(s.proxyHost));
  UserEdit->setText(Q(s.proxyUser));
  DomainEdit->setText(Q(s.proxyDomain));
  PortEdit->setText(Q(s.proxyPort));
  PasswordEdit->setText(Q(s.proxyPassword));
  if (QAbstractButton* button = AfterReadGroup->button(s.afterReadAction)) {
    button->setChecked(true);
  } else {
    AfterReadGroup->setExclusive(false);
    for (QAbstractButton* b : AfterReadGroup->buttons()) b->setChecked(false);
    AfterReadGroup->setExclusive(true);
  }
  FolderEdit->setText(Q(s.downloadFolder));
  PopupOn->setChecked(s.popupReader);
  PopupOff->setChecked(!s.popupReader);
  SoundEdit->setText(Q(s.soundFile));
  OwnBrowserBox->setChecked(s.ownBrowser);
  BossF3->setChecked(s.bossKeyF3);
  BossF4->setChecked(!s.bossKeyF3);
  ShutdownF6->setChecked(s.shutdownKeyF6);
  ShutdownF7->setChecked(!s.shutdownKeyF6);
  RadioButton3->setChecked(s.startWithDesktop);
  RadioButton4->setChecked(!s.startWithDesktop);
  StartAutoDownBox->setChecked(s.startAutoDown);
  TrayIconBox->setChecked(s.showTrayIcon);
}

void TForm3::Open(const std::string& settingsFile, const std::string& downloadDir,
                  const std::string& soundFile) {
  SettingsFile = settingsFile;
  DefaultFolder = downloadDir;
  DefaultSound = soundFile;
  if (!isVisible()) win::CentreOnScreen(*this);
  show();
  raise();
  LoadSettingsFile(SettingsFile);
}

void TForm3::LoadSettingsFile(const std::string& file) {
  Fill(harrowen::ReadDialogSettings(file, DefaultFolder, DefaultSound));
}

harrowen::LoginSettings TForm3::Values() const {
  harrowen::LoginSettings s;
  s.useBrowserProxy = RadioButton1->isChecked();
  s.proxyType = suiComboBox1->currentIndex();
  s.proxyHost = S(HostEdit->text());
  s.proxyUser = S(UserEdit->text());
  s.proxyDomain = S(DomainEdit->text());
  s.proxyPort = S(PortEdit->text());
  s.proxyPassword = S(PasswordEdit->text());
  s.afterReadAction = AfterReadGroup->checkedId();
  s.downloadFolder = S(FolderEdit->text());
  s.popupReader = PopupOn->isChecked();
  s.soundFile = S(SoundEdit->text());
  s.ownBrowser = OwnBrowserBox->isChecked();
  s.bossKeyF3 = BossF3->isChecked();
  s.shutdownKeyF6 = ShutdownF6->isChecked();
  s.startWithDesktop = RadioButton3->isChecked();
  s.startAutoDown = StartAutoDownBox->isChecked();
  s.showTrayIcon = TrayIconBox->isChecked();
  return s;
}

TForm3::SaveResult TForm3::Save(const std::string& file) {
  SaveResult result;
  const harrowen::LoginSettings values = Values();
  result.settingsWritten = harrowen::WriteDialogSettings(file, values);
  if (!result.settingsWritten) result.unwritten.push_back(file);
  const auto entry = [](const std::string& folder) {
    return folder + "/" + harrowen::kAutostartFileName;
  };
  if (values.startWithDesktop) {
    if (!harrowen::CreateAutostartEntry(UserAutostartFolder, ProgramPath))
      result.unwritten.push_back(entry(UserAutostartFolder));
  } else {
    for (const std::string& folder : {UserAutostartFolder, AllUsersAutostartFolder})
      if (!harrowen::DeleteAutostartEntry(folder)) result.unwritten.push_back(entry(folder));
  }
  return result;
}

bool TForm3::SaveSettingsFile(const std::string& file) { return Save(file).unwritten.empty(); }

void TForm3::RequireLateHooks() const {
  harrowen::RequireHooks("TForm3", {{"loadSettings", bool(loadSettings)},
                                    {"browseForFolder", bool(browseForFolder)},
                                    {"readDesktopProxy", bool(readDesktopProxy)}});
}

void TForm3::ReadBrowserProxy() {
  const harrowen::BrowserProxyFields fields = harrowen::FieldsOfDesktopProxy(readDesktopProxy());
  if (!fields.change) return;
  suiComboBox1->setCurrentIndex(fields.type);
  HostEdit->setText(Q(fields.host));
  PortEdit->setText(Q(fields.port));
  UserEdit->clear();
  PasswordEdit->clear();
}

void TForm3::suiButton1Click() {
  const SaveResult result = Save(SettingsFile);
  if (result.settingsWritten) loadSettings();
  if (result.unwritten.empty()) {
    close();
    return;
  }
  // The dialog stays open with the user's choice, which may be confirmed again.
  std::string text = kSettingsNotWritten;
  for (const std::string& file : result.unwritten) {
    qCDebug(lcSettings) << "the settings were not written to" << file.c_str();
    text += "\n" + file;
  }
  win::ShowMessage({"提示", text, win::MessageButtons::kOk, win::MessageIcon::kWarning}, this);
}

void TForm3::suiButton2Click() { close(); }

void TForm3::RadioButton1Click() { ReadBrowserProxy(); }

void TForm3::suiButton3Click() {
  const std::string folder = browseForFolder("请选择文件夹:", S(FolderEdit->text()));
  if (!folder.empty()) FolderEdit->setText(Q(folder));
}

void TForm3::suiButton4Click() {
  const std::string file =
      win::ChooseFileToOpen(this, S(QFileInfo(SoundEdit->text()).path()), "sound wav file (*.wav)");
  if (!file.empty()) SoundEdit->setText(Q(file));
}
