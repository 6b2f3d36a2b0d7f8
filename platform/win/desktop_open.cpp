/*
 * Opens a target on the desktop by running a chain of opener commands: DesktopOpeners lists those
 * found in PATH, and TryOpeners starts one process at a time, moving to the next only after the
 * previous has ended without success. The list and the callback are held by shared pointers that
 * every step's closures copy, so they outlive the call to OpenOnDesktop. A QPointer to the
 * caller's context decides whether `done` is still called at the end.
 */
#include "platform/win/desktop_open.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/win/process_start.h"

namespace win {
namespace {

// Runs the openers from `next` on; each is watched until it ends.
void TryOpeners(std::shared_ptr<const std::vector<std::vector<std::string>>> openers,
                std::size_t next, QPointer<QObject> context,
                std::shared_ptr<std::function<void(bool)>> done) {
  // Also reached at once when no opener was found, so `done` gets false without any process being
  // started.
  if (next >= openers->size()) {
    if (context) (*done)(false);
    return;
  }
  const std::vector<std::string>& command = (*openers)[next];
  // Parented to the application, not to `context`, so a running opener is not destroyed with the
  // caller; ended() frees it with deleteLater.
  auto* opener = new QProcess(QCoreApplication::instance());
  QStringList arguments;
  for (std::size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
  opener->setProgram(QString::fromStdString(command.front()));
  opener->setArguments(arguments);
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  // Disconnecting first keeps any signal still queued for this process from running ended() a
  // second time.
  auto ended = [opener, openers, next, context, done](bool opened) {
    opener->disconnect();
    opener->deleteLater();
    if (opened) {
      if (context) (*done)(true);
      return;
    }
    // Called from a signal handler after the process has ended, so the chain does not deepen the
    // stack of the original call.
    TryOpeners(openers, next + 1, context, done);
  };
  // Only a normal exit with code 0 counts as opened; a nonzero code, such as an opener's answer
  // that it cannot handle the target, moves on to the next opener.
  QObject::connect(opener, &QProcess::finished, opener, [opener, ended](int code) {
    ended(code == 0 && opener->exitStatus() == QProcess::NormalExit);
  });
  QObject::connect(opener, &QProcess::errorOccurred, opener, [ended](QProcess::ProcessError error) {
    // Only a failure to start is handled here; after a crash the finished signal still arrives and
    // decides.
    if (error == QProcess::FailedToStart) ended(false);
  });
  opener->start();
}

}  // namespace

std::vector<std::vector<std::string>> DesktopOpeners(const std::string& target,
                                                     DesktopTarget kind) {
  std::vector<std::vector<std::string>> openers;
  // A program that FindProgram cannot find is left out. For "/tmp/a.pdf" the first entry is {gio's
  // path, "open", "/tmp/a.pdf"}.
  auto offer = [&](const char* name, std::vector<std::string> command) {
    const std::string program = FindProgram(name);
    if (program.empty()) return;
    command.insert(command.begin(), program);
    command.push_back(target);
    openers.push_back(std::move(command));
  };
  offer("gio", {"open"});
  offer("xdg-open", {});
  if (kind == DesktopTarget::kWebAddress) offer("sensible-browser", {});
  return openers;
}

void OpenOnDesktop(const std::string& target, DesktopTarget kind, QObject* context,
                   std::function<void(bool opened)> done) {
  TryOpeners(
      std::make_shared<const std::vector<std::vector<std::string>>>(DesktopOpeners(target, kind)),
      0, QPointer<QObject>(context), std::make_shared<std::function<void(bool)>>(std::move(done)));
}

}  // namespace win
