#include "reader/app/pagrin_app.h"

#include <locale.h>

#include <QApplication>

#include <filesystem>

#include "platform/win/file_types.h"
#include "platform/win/instance_handover.h"
#include "platform/win/message_box.h"
#include "platform/win/pooled_threads.h"
#include "platform/win/qt_translations.h"
#include "platform/win/user_paths.h"
#include "reader/app/command_line_print.h"
#include "reader/app/main_frame.h"
#include "reader/app/pack_file_type.h"
#include "reader/app/pagrin_view.h"
#include "reader/app/reader_command_line.h"
#include "reader/app/tool_ex.h"
#include "reader/document/pagrin_doc.h"
#include "reader/render/image_memory.h"
#include "reader/texts/reader_texts.h"

namespace {

std::string ThisProgram() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "" : path.string();
}

}  // namespace

CPagrinApp::CPagrinApp() : recent_(pagrin::kProfileKey, 4) {}

CPagrinApp::~CPagrinApp() { ExitInstance(); }

int CPagrinApp::Run(int argc, char** argv) {
  pagrin::KeepFreedImageMemory();
  if (argc > 0 && argv[0]) programName_ = argv[0];
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (InitInstance(args)) exitCode_ = QApplication::exec();
  return ExitInstance();
}

bool CPagrinApp::InitInstance(const std::vector<std::string>& args) {
  const pagrin::ReaderCommandLine command = pagrin::ParseReaderCommandLine(args);

  // One reader per user. The mutex decides at once, also between starts that race. Without
  // it (a runtime folder that another user could have made) a second reader could run beside
  // this one: no start then.
  mutex_ = std::make_unique<win::NamedMutex>(pagrin::kInstanceMutexName);
  if (mutex_->state() == win::NamedMutex::State::kFailed) {
    MakeQtApplication();
    win::ShowMessage({pagrin::kAppTitle,
                      QString::fromUtf8(pagrin::kRuntimeFolderUnsafe)
                          .arg(QString::fromStdString(win::RuntimeDirPath()))
                          .toStdString(),
                      win::MessageButtons::kOk, win::MessageIcon::kError});
    exitCode_ = 1;
    return false;
  }
  if (mutex_->state() == win::NamedMutex::State::kAlreadyExists &&
      !GoOnAfterHandOver(pagrin::FullPath(command.fileName)))
    return false;

  MakeQtApplication();

  recent_.Load();
  // The document type, at every start; before the frame's window can be found, so that a
  // second start never waits on a reader that is still busy registering it.
  if (const std::string program = ThisProgram(); !program.empty())
    win::RegisterFileType(pagrin::PackFileType(program));

  document_ = std::make_unique<CPagrinDoc>();
  frame_ = std::make_unique<CMainFrame>(document_.get());
  QObject::connect(frame_.get(), &CMainFrame::openFileRequested, frame_.get(),
                   [this](const QString& path) { OpenDocumentFile(path.toStdString()); });
  // The frame is the reader: once it has closed the program ends, whatever other window
  // (a help panel, a tip) is still up.
  QObject::connect(frame_.get(), &CMainFrame::closing, qtApp_.get(), &QCoreApplication::quit,
                   Qt::QueuedConnection);

  // A print form of the command line opens its document like a plain path, then prints it.
  const bool print = command.print || command.printTo;
  if (print && !std::filesystem::is_regular_file(pagrin::FullPath(command.fileName))) {
    exitCode_ = 1;
    return false;
  }
  if (!command.fileName.empty() && !OpenDocumentFile(command.fileName)) return false;
  if (print) {
    printJob_ = std::make_unique<pagrin::CommandLinePrintJob>(
        *frame_, *document_, command.printTo ? command.printer : std::string(),
        [this](bool printed) {
          document_->FlushUsageLog();
          QApplication::exit(printed ? 0 : 1);
        });
  }

  frame_->show();
  frame_->setAcceptDrops(true);
  frame_->View()->BeginWaiting();
  // The frame is in its full-screen state: the help panel's first-run tip.
  frame_->ToolBar()->ShowFirstRunTips(3);
  frame_->setWindowTitle(QString::fromUtf8(pagrin::kReaderTitle));
  return true;
}

void CPagrinApp::MakeQtApplication() {
  // Qt takes no arguments of the command line: they are document paths.
  qtArgv_ = {programName_.data(), nullptr};
  qtApp_ = std::make_unique<QApplication>(qtArgc_, qtArgv_.data());
  setlocale(LC_NUMERIC, "C");  // numbers are read and written in the C locale
  QApplication::setApplicationName(QString::fromUtf8(pagrin::kAppTitle));
  win::InstallQtChineseTranslations(*qtApp_);
}

int CPagrinApp::ExitInstance() {
  // The window leaves the directory before the mutex is released, so that a new start never
  // finds the old window as the running reader.
  printJob_.reset();
  frame_.reset();
  document_.reset();
  if (qtApp_) win::EndPooledThreads();
  qtApp_.reset();
  mutex_.reset();
  return exitCode_;
}

bool CPagrinApp::OpenDocumentFile(const std::string& path) {
  if (!frame_) return false;
  const std::string full = pagrin::FullPath(path);
  if (!frame_->OpenInDocument(full)) return false;
  recent_.Add(full);
  return true;
}

std::optional<win::WindowInfo> CPagrinApp::FindReaderWindow(const std::string& text) {
  for (win::WindowInfo& window : win::ListWindows())
    if (!window.title.empty() && win::TitleContains(window.title, text)) return std::move(window);
  return std::nullopt;
}

bool CPagrinApp::ForwardToRunningInstance(const std::string& path) {
  if (path.empty()) return false;
  const auto window = FindReaderWindow(pagrin::kReaderTitle);
  if (!window) return false;
  win::Delivery delivery = win::Delivery::kNone;
  if (win::SendWindowMessage(*window, win::CopyDataMessage(path), kProbeTimeoutMs, &delivery))
    return true;
  // The reader took the path: it opens it, however long that takes on a busy machine (or
  // ended on it, as for "exit").
  if (delivery == win::Delivery::kTaken) return true;
  if (delivery == win::Delivery::kNone) return false;
  // Not read in time: a reader still starting answers the probe (and then takes the path
  // waiting for it); one that does not hangs. It is ended, and this start goes on as when
  // no reader runs, as it does when the reader ended without reading the path.
  const win::ProbeResult probe = win::ProbeWindow(*window, kProbeTimeoutMs);
  return probe == win::ProbeResult::kAnswered;
}

bool CPagrinApp::GoOnAfterHandOver(const std::string& path) {
  if (path.empty()) return false;  // nothing to hand over
  // The running reader may not have its window yet (two starts racing), or may be ending.
  return win::HandOverToRunningInstance(
             *mutex_, [&] { return ForwardToRunningInstance(path); }, kHandOverWaitMs) ==
         win::HandOver::kBecameFirst;
}
