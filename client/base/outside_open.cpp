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

// The desktop's opener on `file`, watched: when it ends without having opened it (no
// application for the type, none that starts), the user is told. The opener is GLib's, which
// takes the desktop's default application of the file's type also without a display server,
// else the portable one.
bool OpenOnDesktop(const std::string& file) {
  auto* opener = new QProcess(QCoreApplication::instance());
  const QString path = QString::fromStdString(file);
  if (!QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) {
    opener->setProgram(QStringLiteral("gio"));
    opener->setArguments({QStringLiteral("open"), path});
  } else {
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
  }
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(opener, &QProcess::finished, opener, [opener, file](int code) {
    opener->deleteLater();
    if (code == 0 && opener->exitStatus() == QProcess::NormalExit) return;
    qCDebug(lcBase, "no program opens %s: the desktop's opener ended with %d", file.c_str(), code);
    Tell(kNoProgramForDocument + std::filesystem::path(file).filename().string());
  });
  QObject::connect(
      opener, &QProcess::errorOccurred, opener, [opener, file](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        opener->deleteLater();
        qCDebug(lcBase, "no program opens %s: the desktop has no opener", file.c_str());
        Tell(kNoProgramForDocument + std::filesystem::path(file).filename().string());
      });
  opener->start();
  return true;
}

}  // namespace

void SetOutsideMessages(win::MessageView* view) { g_messages = view; }

bool OpenDocumentOutside(const std::string& file) {
  std::error_code error;
  if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
    qCDebug(lcBase, "the document %s to open is missing", file.c_str());
    return false;
  }
  if (win::OpenCommandFor(file).empty()) return OpenOnDesktop(file);
  if (win::OpenDocument(file)) return true;
  const std::string program = win::OpenCommandFor(file).front();
  qCDebug(lcBase, "the program %s that opens %s did not start", program.c_str(), file.c_str());
  Tell(QString::fromUtf8(kOutsideProgramMissing)
           .arg(QString::fromStdString(std::filesystem::path(program).filename().string()))
           .toStdString());
  return false;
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
