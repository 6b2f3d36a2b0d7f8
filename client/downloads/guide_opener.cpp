/*
 * Turns a queued guide path into a request. Timer9Timer runs OpenGuideFile under busy_.
 * OpenGuideFile checks the login panel, the file, its extension, its fields and its BookID, then
 * dispatches on field 0. File-download guides go through OpenFileDownloadGuide, which checks every
 * name, copies the guide into the guide folder and calls StartGuideDownload; the other two types
 * go to the host's hooks as slices of the fields. ResumeGuides also calls StartGuideDownload for
 * each saved copy, so that method works out and checks its names again.
 */
#include "client/downloads/guide_opener.h"

#include <QString>

#include <filesystem>

#include "client/base/required_hooks.h"
#include "client/downloads/download_core.h"
#include "client/downloads/download_records.h"
#include "client/downloads/downloads_log.h"
#include "client/downloads/guide_file.h"
#include "client/downloads/task_menu.h"
#include "common/exception_text.h"
#include "platform/win/shell.h"

namespace harrowen {
namespace {

constexpr char kHintTitle[] = "提示";

}  // namespace

win::MessageView& GuideOpener::Messages() {
  // Every message of the opener goes through here except the queue-busy warning, which always uses
  // the core's view.
  return host_.messages ? *host_.messages : core_.Messages();
}

void GuideOpener::Warn(const char* text) {
  Messages().ShowMessage({kHintTitle, text, win::MessageButtons::kOk, win::MessageIcon::kWarning});
}

void GuideOpener::Refuse(const std::string& path, const std::string& cause) {
  qCDebug(lcDownloads) << "the guide" << path.c_str() << "cannot be used:" << cause.c_str();
  Warn(kGuideFormatError);
}

void GuideOpener::Timer9Timer(std::string& pendingPath) {
  if (pendingPath.empty()) return;
  // busy_ is true only while an open runs. A call made then gets the warning and leaves
  // pendingPath as it is.
  if (busy_) {
    core_.Messages().ShowMessage(
        {kHintTitle, kGuideQueueBusy, win::MessageButtons::kOk, win::MessageIcon::kWarning});
    return;
  }
  busy_ = true;
  // The local copy keeps the opened and traced path fixed, whatever happens to the caller's string
  // during the open.
  const std::string path = pendingPath;
  // Exceptions are only traced, so the path is still cleared and busy_ reset. An escaping
  // exception would leave busy_ true, and every later guide would be refused.
  try {
    OpenGuideFile(path);
  } catch (...) {
    qCDebug(lcDownloads) << "the guide" << path.c_str()
                         << "was not opened:" << kxw::CurrentExceptionText().c_str();
  }
  pendingPath.clear();
  busy_ = false;
}

GuideOpener::GuideOpener(GuideHost host, DownloadRecords& records, DownloadCore& core)
    : host_(std::move(host)), records_(records), core_(core) {
  // Each std::function must be set; messages is not checked because the core's view stands in for
  // it.
  RequireHooks("GuideOpener", {{"loginPanelShown", bool(host_.loginPanelShown)},
                               {"bringForward", bool(host_.bringForward)},
                               {"armAfterRead", bool(host_.armAfterRead)},
                               {"downloadDir", bool(host_.downloadDir)},
                               {"readerCommand", bool(host_.readerCommand)},
                               {"startTorrentGuide", bool(host_.startTorrentGuide)},
                               {"startDigitalEditionGuide", bool(host_.startDigitalEditionGuide)}});
}

void GuideOpener::OpenGuideFile(const std::string& path) {
  if (path.empty()) return;
  // While the login panel is shown, the request is dropped without a message.
  if (host_.loginPanelShown()) return;
  // The window is raised before the file checks, so a path that is then ignored still brings it
  // forward.
  host_.bringForward();
  std::error_code error;
  // A path that is not a regular .kxg file is ignored without a warning. The error_code overload
  // keeps a failed status check from throwing.
  if (!std::filesystem::is_regular_file(path, error) || !HasGuideExtension(path)) return;
  try {
    const auto fields = ReadGuideFields(path);
    // The BookID keys the record, the task and the guide copy: without it, guides of
    // different issues would share them.
    if (!fields) return Refuse(path, "unreadable, or not 4 to 13 fields in its first line");
    if ((*fields)[4].empty()) return Refuse(path, "no BookID");
    const std::string& type = (*fields)[0];
    if (type == kTypeFileDownload || type == kTypeRunFile) {
      OpenFileDownloadGuide(path, *fields);
    } else if (type == kTypeDigitalEdition) {
      // begin()+1 to begin()+8 gives 7 fields, the guide's fields 1 to 7; begin()+9 gives fields 1
      // to 8. Both are in range because ReadGuideFields pads to at least nine fields.
      host_.startDigitalEditionGuide({fields->begin() + 1, fields->begin() + 8});
    } else if (type == kTypeTorrent) {
      host_.startTorrentGuide({fields->begin() + 1, fields->begin() + 9});
    } else {
      Refuse(path, "the unknown type \"" + type + "\"");
    }
  } catch (...) {
    // Any throw while reading or dispatching, including from the host's hooks, ends as the
    // format-error warning.
    Refuse(path, kxw::CurrentExceptionText());
  }
}

void GuideOpener::OpenFileDownloadGuide(const std::string& path,
                                        const std::vector<std::string>& f) {
  const std::string downloadDir = host_.downloadDir();
  const auto copy = GuideCopyPath(core_.Folders.guideFolder, path, f[4]);
  // Both names are checked before the copy is written, so a refused guide leaves no copy for
  // ResumeGuides to pick up.
  if (!copy) return Refuse(path, "the BookID \"" + f[4] + "\" names no plain file");
  if (!FilesOfFileDownload(f[1], f[3], f[4], downloadDir, core_.Folders.stateFolder))
    return Refuse(path, "its BookName \"" + f[3] + "\" and BookID name no plain file");
  std::error_code error;
  // overwrite_existing lets a later guide with the same BookID and file name replace the earlier
  // copy.
  std::filesystem::copy_file(path, *copy, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return Refuse(path, "its copy " + *copy + " was not written: " + error.message());
  StartGuideDownload(f[1], f[3], f[4], f[5], f[6], f[7], *copy, f[0] == kTypeRunFile);
}

void GuideOpener::StartGuideDownload(const std::string& url, const std::string& bookName,
                                     const std::string& bookId, const std::string& bookProtAdd,
                                     const std::string& bookType, const std::string& jsBzKwUrl,
                                     const std::string& guideCopy, bool runFile) {
  try {
    const std::string downloadDir = host_.downloadDir();
    // Worked out again here because ResumeGuides passes fields read from a copy, which
    // OpenFileDownloadGuide never checked.
    const auto files =
        FilesOfFileDownload(url, bookName, bookId, downloadDir, core_.Folders.stateFolder);
    if (!files || bookId.empty()) {
      qCDebug(lcDownloads) << "the download of" << url.c_str()
                           << "was not started: no BookID, or no file can be named for it";
      return;
    }
    // Set before the record checks, so it names this request's local file even when nothing more
    // happens.
    currentLocalFile_ = files->localFile;
    std::error_code error;
    // The error is ignored: a folder that already exists is the usual case.
    std::filesystem::create_directory(downloadDir, error);

    const RecordRequest request{url,         files->localFile, bookName, bookId,
                                bookProtAdd, bookType,         jsBzKwUrl};
    const auto row = records_.FindByBookId(bookId);
    // A finished record whose file is still on disk starts no new download.
    if (row && row->DownStart == kDownFinished &&
        std::filesystem::is_regular_file(row->Locat_DownFileName, error)) {
      // Removing the copy keeps ResumeGuides from replaying a request that is already done.
      std::filesystem::remove(guideCopy, error);
      if (runFile) {
        // A program from the network runs only when the user says so.
        const std::string question = QString::fromUtf8(kRunDownloadedProgram)
                                         .arg(QString::fromStdString(files->localFile))
                                         .toStdString();
        if (Messages().ShowMessage({kHintTitle, question, win::MessageButtons::kYesNo,
                                    win::MessageIcon::kQuestion}) == win::MessageAnswer::kYes)
          win::RunFile(files->localFile, {}, false);
      } else {
        // The reader opens the file the record names, which can differ from files->localFile.
        StartReader(host_.readerCommand(), row->Locat_DownFileName);
      }
      host_.armAfterRead();
      return;
    }
    // The record is written before the task is added. When it fails, no task starts and the user
    // is warned.
    if (!records_.WriteFileDownload(request)) {
      qCDebug(lcDownloads) << "the download of" << url.c_str() << "was not started: its record"
                           << "was not written:" << records_.LastError().c_str();
      return Warn(kRecordNotWritten);
    }
    // The state file is removed when its data file is absent, so no saved state outlives the file
    // it describes.
    if (!std::filesystem::exists(files->localFile, error))
      std::filesystem::remove(files->stateFile, error);
    // The after-read action follows the reader, which the new task may start.
    if (!core_.AddHttpTask(url, files->fileName, downloadDir, files->stateFile, files->title,
                           files->date, bookId, guideCopy))
      Warn(kGuideTaskRunning);
  } catch (...) {
    // What was written to the record stays.
    qCDebug(lcDownloads) << "the download of" << url.c_str()
                         << "was not started:" << kxw::CurrentExceptionText().c_str();
  }
}

}  // namespace harrowen
