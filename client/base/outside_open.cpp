#include "client/base/outside_open.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <filesystem>

#include "client/base/base_log.h"
#include "platform/win/file_types.h"
#include "platform/win/message.h"
#include "platform/win/process_start.h"
#include "platform/win/shell.h"

namespace harrowen {
namespace {

win::MessageView* g_messages = nullptr;

void Tell(const std::string& text) {
  if (g_messages)
    g_messages->ShowMessage(
        {kOutsideTitle, text, win::MessageButtons::kOk, win::MessageIcon::kInformation});
}

// The desktop's opener on `target` (a file or a web address), watched: when it ends without
// having opened it (no application for the type or the address, none that starts), the user is
// told `untold` + `shown`. The opener is GLib's, which takes the desktop's default application
// also without a display server, else the portable one.
void OpenOnDesktop(const std::string& target, const char* untold, const std::string& shown) {
  auto* opener = new QProcess(QCoreApplication::instance());
  const QString argument = QString::fromStdString(target);
  if (!QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) {
    opener->setProgram(QStringLiteral("gio"));
    opener->setArguments({QStringLiteral("open"), argument});
  } else {
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({argument});
  }
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  const std::string text = untold + shown;
  QObject::connect(opener, &QProcess::finished, opener, [opener, target, text](int code) {
    opener->deleteLater();
    if (code == 0 && opener->exitStatus() == QProcess::NormalExit) return;
    qCDebug(lcBase, "no program opens %s: the desktop's opener ended with %d", target.c_str(),
            code);
    Tell(text);
  });
  QObject::connect(opener, &QProcess::errorOccurred, opener,
                   [opener, target, text](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     opener->deleteLater();
                     qCDebug(lcBase, "no program opens %s: the desktop has no opener",
                             target.c_str());
                     Tell(text);
                   });
  opener->start();
}

}  // namespace

void SetOutsideMessages(win::MessageView* view) { g_messages = view; }

bool OpenDocumentOutside(const std::string& file) {
  std::error_code error;
  if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
    qCDebug(lcBase, "the document %s to open is missing", file.c_str());
    return false;
  }
  if (win::OpenCommandFor(file).empty()) {
    OpenOnDesktop(file, kNoProgramForDocument, std::filesystem::path(file).filename().string());
    return true;
  }
  if (win::OpenDocument(file)) return true;
  const std::string program = win::OpenCommandFor(file).front();
  qCDebug(lcBase, "the program %s that opens %s did not start", program.c_str(), file.c_str());
  Tell(QString::fromUtf8(kOutsideProgramMissing)
           .arg(QString::fromStdString(std::filesystem::path(program).filename().string()))
           .toStdString());
  return false;
}

void OpenAddressOutside(const std::string& address) {
  OpenOnDesktop(address, kNoBrowserForAddress, address);
}

bool StartOutsideProgram(const std::string& path, const std::string& name,
                         const std::vector<std::string>& args) {
  if (!path.empty() && win::StartProcess(path, args, false)) return true;
  qCDebug(lcBase, "the outside program %s is missing%s%s", name.c_str(),
          path.empty() ? "" : ": cannot start ", path.c_str());
  Tell(QString::fromUtf8(kOutsideProgramMissing).arg(QString::fromStdString(name)).toStdString());
  return false;
}

}  // namespace harrowen
