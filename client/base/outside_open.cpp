/*
 * Hands documents, folders, web addresses and outside programs to the platform's desktop helpers.
 * When nothing takes one, it shows a single information message through the view set by
 * SetOutsideMessages, or only traces when no view is set. A document must be a regular file: with
 * no open command in the file-type table it goes to the desktop's openers, whose verdict arrives
 * later in a callback, else it is opened directly and a failed start is told at once. A folder is
 * checked as a directory before the openers get it, and an address goes straight through. Every
 * path reads the one shared view pointer at the moment it tells the user.
 */
#include "client/base/outside_open.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>

#include <filesystem>

#include "client/base/base_log.h"
#include "platform/win/desktop_open.h"
#include "platform/win/file_types.h"
#include "platform/win/message.h"
#include "platform/win/process_start.h"
#include "platform/win/shell.h"

namespace harrowen {
namespace {

// Read at each message, not captured, so the view in place when the desktop answers is the one
// told; null means trace only.
win::MessageView* g_messages = nullptr;

void Tell(const std::string& text) {
  if (g_messages)
    g_messages->ShowMessage(
        {kOutsideTitle, text, win::MessageButtons::kOk, win::MessageIcon::kInformation});
}

// The desktop's openers on `target` (a file, a folder or a web address), one after the other:
// when none opened it (no application for the type or the address, none that starts), the user
// is told `untold` + `shown`.
void OpenOnDesktop(const std::string& target, win::DesktopTarget kind, const char* untold,
                   const std::string& shown) {
  // Built before the call and captured by value together with target, since the callback can run
  // after the caller's strings are gone.
  const std::string text = untold + shown;
  win::OpenOnDesktop(target, kind, QCoreApplication::instance(), [target, text](bool opened) {
    // The callback only acts on failure; a desktop that opened the target needs nothing more.
    if (opened) return;
    qCDebug(lcBase, "no program opens %s: no opener of the desktop opened it", target.c_str());
    Tell(text);
  });
}

}  // namespace

void SetOutsideMessages(win::MessageView* view) { g_messages = view; }

bool OpenDocumentOutside(const std::string& file) {
  std::error_code error;
  // An empty name is refused before the file-system check; passing error keeps is_regular_file
  // from throwing, so an unreadable path counts as missing, and here no message is shown, unlike a
  // missing folder.
  if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
    qCDebug(lcBase, "the document %s to open is missing", file.c_str());
    return false;
  }
  // No open command: the desktop's openers get the file and true only means it was handed over; a
  // later failure is told with the bare name, e.g. "/d/a.pdf" shows "a.pdf".
  if (win::OpenCommandFor(file).empty()) {
    OpenOnDesktop(file, win::DesktopTarget::kFile, kNoProgramForDocument,
                  std::filesystem::path(file).filename().string());
    return true;
  }
  if (win::OpenDocument(file)) return true;
  // Looked up again for the message; its first element is taken as the program, and only that
  // program's file name is shown.
  const std::string program = win::OpenCommandFor(file).front();
  qCDebug(lcBase, "the program %s that opens %s did not start", program.c_str(), file.c_str());
  Tell(QString::fromUtf8(kOutsideProgramMissing)
           .arg(QString::fromStdString(std::filesystem::path(program).filename().string()))
           .toStdString());
  return false;
}

void OpenAddressOutside(const std::string& address) {
  OpenOnDesktop(address, win::DesktopTarget::kWebAddress, kNoBrowserForAddress, address);
}

bool OpenFolderOutside(const std::string& folder) {
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    qCDebug(lcBase, "the folder %s to open is missing", folder.c_str());
    // The whole path is shown, not just the folder's name.
    Tell(kNoSuchFolder + folder);
    return false;
  }
  OpenOnDesktop(folder, win::DesktopTarget::kFile, kNoProgramForFolder, folder);
  return true;
}

bool StartOutsideProgram(const std::string& path, const std::string& name,
                         const std::vector<std::string>& args) {
  // An empty path is never started; it and a failed start both lead to the same message, which
  // names the program by `name`, not by its path.
  if (!path.empty() && win::StartProcess(path, args, false)) return true;
  // The trace adds ": cannot start <path>" only when a path was given, e.g. name X with an empty
  // path traces "the outside program X is missing".
  qCDebug(lcBase, "the outside program %s is missing%s%s", name.c_str(),
          path.empty() ? "" : ": cannot start ", path.c_str());
  Tell(QString::fromUtf8(kOutsideProgramMissing).arg(QString::fromStdString(name)).toStdString());
  return false;
}

}  // namespace harrowen
