#include "client/shell/win_main.h"

#include <locale.h>

#include <QApplication>
#include <QFont>
#include <QTabWidget>

#include "client/account/account_files.h"
#include "client/account/account_state.h"
#include "client/account/long_form.h"
#include "client/account/mang_user.h"
#include "client/base/harrowen_texts.h"
#include "client/base/service_addresses.h"
#include "client/centre/bt_form.h"
#include "client/frame/main_frame.h"
#include "client/library/library_panel.h"
#include "client/library/library_views.h"
#include "client/location/first_run_location.h"
#include "client/location/location_dialog.h"
#include "client/notices/popup_ad_window.h"
#include "client/portal/form2.h"
#include "client/portal/portal_start.h"
#include "client/portal/title_protocol.h"
#include "client/shell/main_form.h"
#include "client/shell/shell_forms.h"
#include "client/shell/shell_log.h"
#include "common/exception_text.h"
#include "platform/web/engine_language.h"
#include "platform/web/web_view.h"
#include "platform/win/instance_handover.h"
#include "platform/win/message_box.h"
#include "platform/win/named_mutex.h"
#include "platform/win/pooled_threads.h"
#include "platform/win/qt_translations.h"
#include "platform/win/session_end.h"
#include "platform/win/user_paths.h"

namespace harrowen {
namespace {

// The message of an error that ends the program, before its cause.
constexpr char kProgramFailed[] = "程序出错,将退出: ";

}  // namespace

std::string JoinArguments(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) {
    if (&arg != &args.front()) joined += ' ';
    joined += arg;
  }
  return joined;
}

HarrowenForms::HarrowenForms()
    : MainForm(std::make_unique<TMainForm>()),
      // The dialogs over the main window, which owns them: they stay above it.
      Form3(std::make_unique<TForm3>(MainForm.get())),
      Form4(std::make_unique<TForm4>(CityLookup(), MainForm.get())),
      BT_Form(std::make_unique<TBT_Form>(MainForm->Setup(), MainForm->ADOConnection1, *MainForm)),
      Form5(std::make_unique<TForm5>()),
      MangUser(std::make_unique<TMangUser>()) {
  MainForm->AttachDownloadCentre(BT_Form.get());
  MainFormWiring wiring;
  WireAccount(wiring);
  WireFrameAndCommands();
  WireBrowserWindows(wiring);
  QObject::connect(MainForm.get(), &TMainForm::firstShown, MainForm.get(),
                   [main = MainForm.get()] { main->StartLogin(); });
  Form3->ProgramPath = win::ProgramPath();
  Form3->loadSettings = [main = MainForm.get()] { main->LoadSettings(); };
  // Over the settings dialog, which it returns to.
  Form3->browseForFolder = [main = MainForm.get(), dialog = Form3.get()](
                               const std::string& prompt, const std::string& startFolder) {
    return main->BrowseForFolder(prompt, startFolder, dialog);
  };
  wiring.openSettingsDialog = [main = MainForm.get(), dialog = Form3.get()] {
    const ClientSetup& setup = main->Setup();
    dialog->Open(setup.SettingsFile, setup.DownloadDir, setup.SoundFile);
  };
  Form3->RequireLateHooks();
  wiring.locationDialog = Form4.get();
  // The login reply's pop-up ad: set up at once, shown after its delay (Timer14).
  MainForm->Login().Hooks().preparePopupAd = [this](const PopupAd& popup) {
    Form5->SetUp(MainForm->Setup().InstallDir + "/" + kPopupAdConfigFile, popup.width,
                 popup.height);
  };
  MainForm->Login().Hooks().showPopupAd = [this] { Form5->ShowPopup(); };
  MainForm->Wire(std::move(wiring));
}

void HarrowenForms::WireAccount(MainFormWiring& wiring) {
  TMainForm* main = MainForm.get();
  AccountState::Hooks hooks;
  hooks.setCaption = [main](const std::string& caption) { main->Frame->SetCaption(caption); };
  hooks.setTrayTip = [main](const std::string& tip) { main->Frame->SetTrayTip(tip); };
  // A login or log-off changed the block: the portal takes it, channel 0 shows it.
  hooks.reloadChannel0 = [this, main] {
    main->portal().TakeQueryBlock(Account->LinePar());
    main->portal().ReloadChannel0();
  };
  Account = std::make_unique<AccountState>(main->Setup().InstallDir, std::move(hooks));
  LongForm = std::make_unique<TLongForm>(*Account, *MangUser);
  wiring.checkAccountAtStart = [this, main](const std::string& query, const std::string& suffix,
                                            std::function<void(std::vector<std::string>)> done) {
    harrowen::CheckAccountAtStart(
        *LongForm, *Account, query, suffix, main->Setup().InstallDir,
        [this, done = std::move(done)] { done(Account->AccountFields()); });
  };
  QObject::connect(&main->portal(), &Portal::started, main, [this, main] {
    Account->AdoptBlock(main->portal().State().LinePar, main->portal().State().Usid);
  });
  wiring.updateWatchParam = [this, main](const std::string& value) {
    Account->UpdateWatchParam(value);
    main->portal().TakeQueryBlock(Account->LinePar());
  };
}

void HarrowenForms::WireFrameAndCommands() {
  MainForm->Frame->Hooks().exitProgram = [this] {
    for (QWidget* window : std::initializer_list<QWidget*>{
             MainForm.get(), BT_Form.get(), LongForm.get(), MangUser.get(), Form5.get()})
      window->hide();
    if (Form2->isVisible()) Form2->close();
    MainForm->close();
  };
  harrowen::PortalHooks hooks;
  hooks.showSettings = [main = MainForm.get()] { main->OpenSettingsDialog(); };
  hooks.showAccountLogin = [this](bool pressLogin) {
    LongForm->showNormal();
    MangUser->hide();
    if (pressLogin) LongForm->suiImageButton3Click();
  };
  hooks.loadLibraryTree = [this] {
    BT_Form->Library->LoadLibraryTree(MainForm->Setup().InstallDir + "/" + kTreeFileName, false);
  };
  hooks.showDownloadCentre = [this](bool taskPage) {
    BT_Form->showNormal();
    BT_Form->raise();
    BT_Form->ShowPage(taskPage);
  };
  hooks.searchUrl = [main = MainForm.get()] { return main->portal().State().SearchUrl; };
  hooks.helpUrl = [main = MainForm.get()] { return main->portal().State().HelpUrl; };
  hooks.homeUrl = [main = MainForm.get()] { return HomePageAddress(main->Setup().InstallDir); };
  MainForm->Commands.SetHooks(std::move(hooks));
}

void HarrowenForms::WireBrowserWindows(MainFormWiring& wiring) {
  TMainForm* main = MainForm.get();
  auto accountProgram = [this] {
    const std::vector<std::string>& fields = Account->AccountFields();
    return fields.size() > kAccountProgramField ? fields[kAccountProgramField] : std::string();
  };
  // The service's pages: those of the portal and of the account addresses.
  auto isServicePage = [main](const std::string& url) {
    std::vector<std::string> addresses = PortalAddresses(main->portal());
    const AccountAddresses account = ReadLongUrl(main->Setup().InstallDir + "/default/longurl.dat");
    for (const std::string* address :
         {&account.reg, &account.check, &account.manage, &account.forgotPassword})
      addresses.push_back(*address);
    return SameOrigin(url, addresses);
  };
  Form2 = std::make_unique<TForm2>(main->Setup().InstallDir, accountProgram, isServicePage);
  wiring.openInOwnBrowser = [form = Form2.get()](const std::string& url) {
    form->OpenNewWindow(url);
  };
  LongForm->OpenRegistration = [form = Form2.get()](const std::string& url) {
    form->OpenRegistration(url);
  };
  LongForm->RequireLateHooks();
  // MangUser's own pending title (Timer2), for the pages of its browser.
  auto* manageTitles = new TitleProtocol(MangUser.get());
  manageTitles->program = accountProgram;
  manageTitles->installDir = main->Setup().InstallDir;
  manageTitles->isServicePage = isServicePage;
  manageTitles->Follow(&MangUser->Browser());
}

HarrowenForms::~HarrowenForms() {
  Form2.reset();
  LongForm.reset();
  MangUser.reset();
  Account.reset();
  Form5.reset();
  MainForm->AttachDownloadCentre(nullptr);
  BT_Form.reset();
  Form4.reset();
  Form3.reset();
  MainForm.reset();
}

void PrepareApplication(QApplication& app) {
  setlocale(LC_NUMERIC, "C");              // numbers are read and written in the C locale
  win::InstallQtChineseTranslations(app);  // Qt's buttons and dialogs speak Chinese
  web::UseChineseLanguage();               // and so do the pages of the embedded browsers
  // The windows' font 宋体 is a Song (Ming) face: its Latin letters are half as wide as its
  // Chinese ones, which the windows' design sizes count on.
  QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("AR PL UMing CN"),
                                                      QStringLiteral("WenQuanYi Zen Hei")});
}

namespace {

std::optional<win::WindowInfo> RunningMainWindow() {
  return win::FindWindow(kMainFormClass, kMainFormTitle);
}

// A second start: hands the path over or tells the user; true when instead this start is to
// go on as the instance (the first one ended before its window took the path).
bool GoOnAfterSecondStart(win::NamedMutex& mutex, const std::string& path, int argc, char** argv) {
  if (path.empty()) {
    QApplication app(argc, argv);
    PrepareApplication(app);
    win::ShowMessage(
        {kHintTitle, kAlreadyRunning, win::MessageButtons::kOk, win::MessageIcon::kInformation});
    return false;
  }
  return win::HandOverToRunningInstance(mutex, RunningMainWindow, win::CopyDataMessage(path),
                                        kHandOverWaitMs) == win::HandOver::kBecameFirst;
}

}  // namespace

int WinMain(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const std::string path = JoinArguments(args);
  // Qt takes no arguments of the command line: they are a guide path.
  int qtArgc = 1;
  char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("Harrowen"), nullptr};

  // Without its mutex a second instance could run on the same databases: no start then.
  win::NamedMutex mutex(kInstanceMutexName);
  if (mutex.state() == win::NamedMutex::State::kFailed) {
    QApplication app(qtArgc, qtArgv);
    win::ShowMessage({kHintTitle,
                      QString::fromUtf8(kRuntimeFolderUnsafe)
                          .arg(QString::fromStdString(win::RuntimeDirPath()))
                          .toStdString(),
                      win::MessageButtons::kOk, win::MessageIcon::kError});
    return 1;
  }
  if (mutex.state() == win::NamedMutex::State::kAlreadyExists &&
      !GoOnAfterSecondStart(mutex, path, qtArgc, qtArgv))
    return 0;

  int exitCode = 0;
  {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the embedded browsers
    QApplication app(qtArgc, qtArgv);
    PrepareApplication(app);
    QApplication::setQuitOnLastWindowClosed(false);  // the main window's close ends it
    try {
      HarrowenForms forms;
      forms.MainForm->SetCommandArguments(args);
      // The session's end closes the program as its 退出 does: every exit step runs (the click
      // sounds come back, the downloads stop in order).
      win::SessionEnd sessionEnd([&forms] {
        qCDebug(lcShell) << "the session ends: the program closes";
        forms.MainForm->Frame->Hooks().exitProgram();
      });
      exitCode = QApplication::exec();
    } catch (...) {
      // The program ends on an error it did not expect: it says so, and ends as a failure.
      const std::string cause = kxw::CurrentExceptionText();
      qCDebug(lcShell) << "the program ends on an error:" << cause.c_str();
      win::ShowMessage({"", std::string(kProgramFailed) + cause, win::MessageButtons::kOk,
                        win::MessageIcon::kError});
      exitCode = 1;
    }
    win::EndPooledThreads();
  }
  // The windows have left the directory: a new start never finds this one as the instance.
  return exitCode;
}

}  // namespace harrowen
