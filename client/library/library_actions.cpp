/*
 * Carries out the library's deletes, exports and imports on the records and on disk, apart from
 * any window. A delete first asks the removeTask hook to drop the issue's task; when that finds
 * none, the row is deleted and only then its file, which RemoveUnlistedFiles removes only inside
 * the download folder and only when no row lists it. Exports copy issue files through
 * CopyReplacing, and ExportWithIndex also writes the escaped GBK index and copies the guide
 * folder's torrents. Import reads that index back into records through ValuesOf, in the same
 * column order, then copies each file into the download folder and adds its row. What fails is
 * gathered in TransferFailures for the caller's message, with details in lcLibrary.
 */
#include "client/library/library_actions.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/downloads/download_folders.h"
#include "client/library/library_log.h"
#include "common/ascii_case.h"
#include "common/codepage.h"
#include "common/download_names.h"
#include "common/text_ops.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

// The record and value terminators of the index; EscapeIndexValue encodes '#' and ';', so neither
// can appear inside a written value.
constexpr char kRecordEnd[] = "##";
constexpr char kValueEnd[] = ";";
// Only files with this extension, compared after lowering, count as torrents.
constexpr char kTorrentExtension[] = ".kxt";

std::string Lower(std::string_view text) { return kxw::ToAsciiLower(text); }

// The record's values in the table's column order (after the first).
std::vector<std::string*> ValuesOf(DownloadRecord& r) {
  // This order is the index's field order after the exported name, and ExportWithIndex and Import
  // both depend on it, so reordering it changes what either side reads. The pointers point into
  // `r`, which must outlive the vector.
  return {&r.Url_FileName, &r.Locat_DownFileName, &r.CreateDate, &r.StartDownTime,
          &r.EndDownTime,  &r.DownStart,          &r.BookName,   &r.BookID,
          &r.BookProtAdd,  &r.ReaderCount,        &r.BookType,   &r.JsBzKwUrl};
}

// The last part of a path written with "/" or "\".
std::string LastPart(const std::string& path) {
  // Both separators are searched: "a\\b/c.kxw" gives "c.kxw", and a path with neither comes back
  // whole.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True for a name that is one plain file name as it stands.
bool IsBareName(const std::string& name) {
  // Any change that SanitiseFileName would make disqualifies the name, so only names already in
  // sanitised form are copied from an export folder.
  return !name.empty() && kxw::SanitiseFileName(name) == name;
}

// Deletes an issue's file when it lies inside the download folder.
void RemoveIssueFile(const std::string& file, const std::string& downloadDir) {
  // A file outside the download folder is left alone, whatever path the record holds.
  if (!IsInsideFolder(file, downloadDir, false)) return;
  std::error_code error;
  // fs::remove answers false without an error when the file is already gone, so only a real error
  // is logged and a missing file is not reported.
  if (!fs::remove(file, error) && error)
    qCDebug(lcLibrary) << "the issue file" << file.c_str()
                       << "was not deleted:" << error.message().c_str();
}

// Copies the torrents directly in `from` into `to` (regular files only); the names of those
// not written are added to `failed`.
void CopyTorrents(const std::string& from, const std::string& to,
                  std::vector<std::string>& failed) {
  std::error_code error;
  // The error-code overloads never throw; an error while opening or advancing ends the loop at
  // that point.
  for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
    // Links are skipped even when they point to regular files, so no copy follows a link out of
    // `from`.
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    const std::string name = it->path().filename().string();
    // The extension is lowered first, so "A.KXT" counts as a torrent.
    if (Lower(it->path().extension().string()) != kTorrentExtension) continue;
    if (!LibraryActions::CopyReplacing(it->path().string(), to + "/" + name))
      failed.push_back(to + "/" + name);
  }
}

bool IsFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Exports an issue's file as `to`: a missing file (an issue not downloaded) is skipped. The
// name written is added to `failed` when the copy fails.
void ExportIssueFile(const std::string& from, const std::string& to,
                     std::vector<std::string>& failed) {
  // A missing source is not added to `failed`: an issue that was never downloaded is not a
  // failure.
  if (!IsFile(from)) {
    qCDebug(lcLibrary) << "not copied:" << from.c_str() << "is no file";
    return;
  }
  if (!LibraryActions::CopyReplacing(from, to)) failed.push_back(to);
}

}  // namespace

std::string EscapeIndexValue(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    // Each of these five characters becomes "%" and two upper-case hex digits: ";" (0x3B) becomes
    // "%3B" and "%" itself becomes "%25", so decoding gives back the exact value. `code` holds the
    // three characters and the terminator.
    if (c == '%' || c == ';' || c == '#' || c == '\r' || c == '\n') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string UnescapeIndexValue(const std::string& value) { return kxw::PercentDecoded(value); }

std::string FailureText(const char* head, const TransferFailures& failures) {
  // Files come first, then issues. With 13 names the text is the head, ten names and a last line
  // giving the total 13.
  constexpr std::size_t kShown = 10;
  std::vector<std::string> names = failures.files;
  names.insert(names.end(), failures.issues.begin(), failures.issues.end());
  std::string text = head;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += "\n" + names[i];
  if (names.size() > kShown) text += "\n......(共" + std::to_string(names.size()) + "项)";
  return text;
}

std::string TaskKeyOf(const DownloadRecord& record) {
  // A record whose Url_FileName holds a web address keys its task by BookID; any other record keys
  // it by Url_FileName itself.
  return kxw::HasWebAddress(record.Url_FileName) ? record.BookID : record.Url_FileName;
}

bool LibraryActions::DeleteIssue(const DownloadRecord& record) {
  // A task found by the hook is deleted with its files and record by the hook, so nothing more is
  // done here.
  if (removeTask_(TaskKeyOf(record))) return true;
  if (!records_.DeleteRecord(record.ID)) {
    qCDebug(lcLibrary) << "the record of" << record.BookID.c_str() << "was not deleted";
    return false;
  }
  // The file is checked only after the row is gone, so ListsFile no longer counts this row; a file
  // that another row still lists stays.
  RemoveUnlistedFiles({record.Locat_DownFileName});
  return true;
}

bool LibraryActions::DeleteView(const ViewChoice& view) {
  std::optional<std::vector<DownloadRecord>> rows = records_.Library(view.view, view.value);
  if (!rows) {
    qCDebug(lcLibrary) << "the issues of the view cannot be read";
    return false;
  }
  if (rows->size() > kMaxDeleteRecords) rows->resize(kMaxDeleteRecords);
  std::vector<std::string> files;
  // Rows whose task the hook found are dealt with by the hook; only the others' files are kept for
  // removal at the end.
  for (const DownloadRecord& row : *rows)
    if (!removeTask_(TaskKeyOf(row))) files.push_back(row.Locat_DownFileName);
  bool deleted = true;
  // The view is read a second time after the tasks are removed, so rows the hook already deleted
  // are not met again; this read is not capped by kMaxDeleteRecords.
  const auto selected = records_.Library(view.view, view.value);
  if (!selected) deleted = false;
  for (const DownloadRecord& row : selected.value_or(std::vector<DownloadRecord>{})) {
    if (records_.DeleteRecord(row.ID)) continue;
    qCDebug(lcLibrary) << "the record of" << row.BookID.c_str() << "was not deleted";
    deleted = false;
  }
  // This runs after every row is deleted, so a file shared by rows of the view goes too, while a
  // file still listed outside the view stays.
  RemoveUnlistedFiles(files);
  return deleted;
}

void LibraryActions::RemoveUnlistedFiles(const std::vector<std::string>& files) {
  for (const std::string& file : files)
    if (!records_.ListsFile(file)) RemoveIssueFile(file, downloadDir_);
}

std::string LibraryActions::ExportName(const DownloadRecord& record, const std::string& extension) {
  // The whole concatenation is sanitised as one name; callers skip the copy when the result is
  // empty.
  return kxw::SanitiseFileName(record.BookName + record.BookID + extension);
}

std::string LibraryActions::LowerExtension(const std::string& file) {
  return Lower(fs::path(LastPart(file)).extension().string());
}

bool LibraryActions::CopyReplacing(const std::string& from, const std::string& to) {
  std::error_code error;
  if (!fs::is_regular_file(from, error)) {
    qCDebug(lcLibrary) << "not copied:" << from.c_str() << "is no file";
    return false;
  }
  // A link at the target is removed first, so the copy replaces the link itself rather than
  // writing into the file it points to.
  if (fs::is_symlink(fs::symlink_status(to, error))) fs::remove(to, error);
  // Both a false answer and a set error count as a failed copy.
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) || error) {
    qCDebug(lcLibrary) << "the copy of" << from.c_str() << "to" << to.c_str()
                       << "failed:" << error.message().c_str();
    return false;
  }
  // An issue's file is data: a copy is never a program, whatever mode the original had.
  fs::permissions(to, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::remove, error);
  // A failure to drop the execute bits makes the copy count as failed, though the file stays
  // written.
  return !error;
}

TransferFailures LibraryActions::ExportWithIndex(const std::vector<DownloadRecord>& rows,
                                                 const std::string& folder) {
  TransferFailures failures;
  std::string index;
  // `row` is a copy because ValuesOf needs a record it can point into without const.
  for (DownloadRecord row : rows) {
    const std::string name = ExportName(row, LowerExtension(row.Locat_DownFileName));
    // An empty name skips the copy, but the record is still indexed with an empty first field.
    if (!name.empty()) ExportIssueFile(row.Locat_DownFileName, folder + "/" + name, failures.files);
    index += EscapeIndexValue(name) + kValueEnd;
    // Every value ends with ';' and the record with "##": a record named "A1.kxw" starts "A1.kxw;"
    // and ends ";##".
    for (const std::string* value : ValuesOf(row)) index += EscapeIndexValue(*value) + kValueEnd;
    index += kRecordEnd;
  }
  const std::string indexFile = folder + "/" + kExportIndexName;
  std::error_code error;
  // The same link guard as in CopyReplacing, so the index never writes through a link.
  if (fs::is_symlink(fs::symlink_status(indexFile, error))) fs::remove(indexFile, error);
  std::ofstream out(indexFile, std::ios::binary | std::ios::trunc);
  // The stream's state is checked after close, so failures in both writing and closing are
  // reported.
  out << kxw::ToGbk(index);
  out.close();
  if (!out) {
    qCDebug(lcLibrary) << "the export index" << indexFile.c_str() << "was not written";
    failures.files.push_back(indexFile);
  }
  const std::string torrents = folder + "/" + kExportTorrentFolder;
  // create_directory sets no error when the folder already exists; is_directory then confirms that
  // the path really is a folder.
  fs::create_directory(torrents, error);
  if (error || !fs::is_directory(torrents, error)) {
    qCDebug(lcLibrary) << "the torrent folder" << torrents.c_str() << "was not made";
    failures.files.push_back(torrents);
  } else {
    CopyTorrents(guideFolder_, torrents, failures.files);
  }
  return failures;
}

TransferFailures LibraryActions::ExportFiles(const std::vector<DownloadRecord>& rows,
                                             const std::string& folder) {
  TransferFailures failures;
  for (const DownloadRecord& row : rows) {
    const std::string name = ExportName(row, ".KXW");
    if (!name.empty()) ExportIssueFile(row.Locat_DownFileName, folder + "/" + name, failures.files);
  }
  return failures;
}

ImportResult LibraryActions::Import(const std::string& folder) {
  ImportResult result;
  const std::string indexFile = folder + "/" + kExportIndexName;
  std::ifstream in(indexFile, std::ios::binary);
  // A missing index is only logged: the empty text gives no records, but the export's torrents are
  // still copied below.
  if (!in) qCDebug(lcLibrary) << "the export index" << indexFile.c_str() << "cannot be read";
  const std::string index = kxw::FromGbk(
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  std::vector<std::string> records = kxw::SplitText(index, kRecordEnd);
  // "a;##b;##" splits into "a;", "b;" and an empty tail, which is dropped; text after the last
  // "##" is dropped in the same way.
  if (!records.empty()) records.pop_back();  // what follows the last "##"
  for (const std::string& text : records) {
    std::vector<std::string> fields = kxw::SplitText(text, kValueEnd, kMaxImportFields);
    // A record needs the exported name and at least four values to be kept.
    if (fields.size() < 5) {
      qCDebug(lcLibrary) << "a record of" << indexFile.c_str() << "with" << fields.size()
                         << "fields was skipped";
      continue;
    }
    for (std::string& field : fields) field = UnescapeIndexValue(field);
    DownloadRecord record;
    const std::vector<std::string*> values = ValuesOf(record);
    // fields[0] is the exported name, so column i is read from fields[i + 1]; columns missing at
    // the end stay empty, and extra fields are ignored.
    for (std::size_t i = 0; i < values.size() && i + 1 < fields.size(); ++i)
      *values[i] = fields[i + 1];
    // An issue the library holds already keeps its row and its file.
    if (records_.FindByBookId(record.BookID)) {
      ++result.alreadyHeld;
      continue;
    }
    // The file comes back into the download folder under its own bare name, whatever folder
    // the index names; a name that is not one plain file name is not copied.
    const std::string& exported = fields[0];
    // Only the last part of the stored path is kept: "C:\\old\\x.kxw" becomes downloadDir_ +
    // "/x.kxw".
    const std::string ownName = LastPart(record.Locat_DownFileName);
    if (record.Locat_DownFileName != kNotFile) {
      const std::string target = kxw::SanitiseFileName(ownName);
      // A name that sanitises to nothing marks the record as kNotFile, so no file is copied for
      // it.
      record.Locat_DownFileName = target.empty() ? kNotFile : downloadDir_ + "/" + target;
    }
    // A file that another issue's row lists is that issue's: it is neither replaced nor
    // listed twice.
    if (record.Locat_DownFileName != kNotFile && records_.ListsFile(record.Locat_DownFileName)) {
      qCDebug(lcLibrary) << "the record of" << record.BookID.c_str() << "from" << indexFile.c_str()
                         << "was not added: another issue lists"
                         << record.Locat_DownFileName.c_str();
      result.failures.issues.push_back(record.BookName);
      continue;
    }
    const std::string source = folder + "/" + exported;
    // The copy needs a target file, an exported name that is a bare name (so the source stays
    // inside `folder`) and an existing source; otherwise the row is added without copying.
    const bool copies =
        record.Locat_DownFileName != kNotFile && IsBareName(exported) && IsFile(source);
    if (copies) {
      std::error_code error;
      // The download folder is made if missing; its error is left to CopyReplacing, which reports
      // any copy that then fails.
      fs::create_directory(downloadDir_, error);
      if (!CopyReplacing(source, record.Locat_DownFileName)) {
        result.failures.files.push_back(record.Locat_DownFileName);
        // A failed copy leaves the row out, so no row names a file that was not written.
        continue;
      }
    }
    if (!records_.InsertRecord(record)) {
      qCDebug(lcLibrary) << "the record of" << record.BookID.c_str() << "from" << indexFile.c_str()
                         << "was not added";
      result.failures.issues.push_back(record.BookName);
      // The file just copied is removed again, so no file is left behind without its row.
      if (copies) RemoveIssueFile(record.Locat_DownFileName, downloadDir_);
      continue;
    }
    ++result.added;
  }
  // Torrents are copied into the guide folder after every record, even when the index could not be
  // read.
  CopyTorrents(folder + "/" + kExportTorrentFolder, guideFolder_, result.failures.files);
  return result;
}

}  // namespace harrowen
