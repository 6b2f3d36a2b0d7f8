/*
 * Records a file type in two places. RegisterFileTypeInTable writes its keys through
 * Registry::WriteText. RegisterFileTypeWithDesktop writes a shared-mime-info package, a desktop
 * entry and the default in mimeapps.list, each through WriteIfDifferent, and runs the desktop's
 * cache tools only when a file changed or the cache is missing. RegisterFileType always runs both,
 * even when the first fails. OpenCommandFor reads the table back and turns the stored open command
 * into program and arguments with the command_line helpers.
 */
#include "platform/win/file_types.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ascii_case.h"
#include "common/markup_escape.h"
#include "platform/win/command_line.h"
#include "platform/win/process_start.h"
#include "platform/win/registry.h"

namespace win {
namespace {

namespace fs = std::filesystem;

std::string XdgFolder(const char* variable, const char* fallbackUnderHome) {
  // The variable counts only when it holds an absolute path; otherwise HOME plus the fallback is
  // used, so with HOME=/home/u the data folder is "/home/u/.local/share". Without HOME the result
  // is empty and the callers give up.
  if (const char* value = getenv(variable); value && *value == '/') return value;
  const char* home = getenv("HOME");
  return home && *home ? std::string(home) + "/" + fallbackUnderHome : "";
}

std::string ReadWhole(const fs::path& path) {
  // A file that is missing or cannot be read gives an empty text, which then compares as different
  // from any non-empty content.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Writes the file (through a temporary file and a rename) unless it already holds `content`.
// `changed` tells whether it was written.
bool WriteIfDifferent(const fs::path& path, const std::string& content, bool& changed) {
  changed = false;
  std::error_code error;
  // Content already in place returns true with `changed` false, which lets callers skip refreshing
  // the desktop's caches.
  if (fs::exists(path, error) && ReadWhole(path) == content) return true;
  fs::create_directories(path.parent_path(), error);
  // The content goes to "<path>.new" and is renamed over `path`, so the file is replaced in one
  // step rather than rewritten in place.
  const fs::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    // An error from create_directories is not checked on its own; a folder that could not be made
    // shows up as a failed write here.
    if (!out.flush()) return false;
  }
  fs::rename(temporary, path, error);
  if (error) return false;
  changed = true;
  return true;
}

// One argument of a desktop entry's Exec key: quoted when it holds a reserved character,
// with the escapes of a quoted argument and then those of a string value; "%" doubled.
std::string DesktopExecArgument(const std::string& argument) {
  std::string word;
  // Example: "a\b c" holds a blank, so it is quoted as "a\\b c"; the second pass then doubles each
  // backslash for the string value, giving four.
  if (argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`%=") == std::string::npos) {
    word = argument;
  } else {
    word = "\"";
    for (char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') word += '\\';
      word += c;
    }
    word += '"';
  }
  std::string out;
  for (char c : word) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '%')
      out += "%%";
    else
      out += c;
  }
  return out;
}

// Sets "mimeType=desktopId" in the [Default Applications] group of a mimeapps.list text,
// keeping every other line.
std::string WithDefaultApplication(const std::string& list, const std::string& mimeType,
                                   const std::string& desktopId) {
  // The type's line is replaced where it first stands in the group, with later lines for the same
  // type dropped, even in a second group of that name. Without such a line the entry goes at the
  // end of the group, before the next header; without the group, the group and entry are appended.
  const std::string group = "[Default Applications]";
  const std::string entry = mimeType + "=" + desktopId;
  std::istringstream in(list);
  std::string out;
  std::string line;
  bool inGroup = false;
  bool groupSeen = false;
  bool written = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') {
      // The group ends here without a line for the type, so the entry is written just before this
      // next header.
      if (inGroup && !written) out += entry + "\n", written = true;
      inGroup = line == group;
      groupSeen = groupSeen || inGroup;
    } else if (inGroup && line.rfind(mimeType + "=", 0) == 0) {
      if (!written) out += entry + "\n", written = true;
      continue;
    }
    out += line + "\n";
  }
  if (inGroup && !written) out += entry + "\n", written = true;
  if (!groupSeen)
    out += (out.empty() || out.back() == '\n' ? "" : "\n") + group + "\n" + entry + "\n";
  return out;
}

void RunTool(const char* tool, const std::string& folder) {
  // A tool missing from PATH is skipped without error.
  if (!FindProgram(tool).empty()) StartProcess(tool, {folder}, true);
}

// Writes the desktop's mime package "<id>.xml" of `mimeType` with the glob of `extension`
// (and `comment` when not empty); refreshes the mime database when it changed or is missing.
bool WriteMimePackage(const std::string& dataHome, const std::string& id,
                      const std::string& mimeType, const std::string& comment,
                      const std::string& extension) {
  // The extension is lower-cased in the glob, so ".KXW" gives "*.kxw"; the type, comment and
  // extension are escaped as markup text.
  const std::string mimeXml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      kxw::EscapeMarkup(mimeType) + "\">\n" +
      (comment.empty() ? "" : "    <comment>" + kxw::EscapeMarkup(comment) + "</comment>\n") +
      "    <glob pattern=\"*" + kxw::EscapeMarkup(kxw::ToAsciiLower(extension)) +
      "\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  const fs::path mimeFolder = fs::path(dataHome) / "mime";
  bool changed = false;
  if (!WriteIfDifferent(mimeFolder / "packages" / (id + ".xml"), mimeXml, changed)) return false;
  std::error_code error;
  // The database is rebuilt also when mime.cache is absent, even if the package file was already
  // as wanted.
  if (changed || !fs::exists(mimeFolder / "mime.cache", error))
    RunTool("update-mime-database", mimeFolder.string());
  return true;
}

}  // namespace

bool RegisterFileTypeInTable(const FileType& type) {
  // The extension must be a dot and at least one more character.
  if (type.extension.size() < 2 || type.extension[0] != '.' || type.typeId.empty() ||
      type.program.empty())
    return false;
  // The program always in quotes, as a command line of the table has it.
  std::string program = QuoteArgument(type.program);
  // QuoteArgument leaves a path without blanks bare, so "/opt/Pagrin" is wrapped here to
  // "\"/opt/Pagrin\"".
  if (program.front() != '"') program = "\"" + program + "\"";
  const std::string& id = type.typeId;
  // The && chain stops at the first write that fails; the keys after it are not written.
  bool ok = Registry::WriteText(Hive::ClassesRoot, type.extension, "", id) &&
            Registry::WriteText(Hive::ClassesRoot, id, "", type.typeName) &&
            Registry::WriteText(Hive::ClassesRoot, id + "\\DefaultIcon", "", program + ",0") &&
            Registry::WriteText(Hive::ClassesRoot, id + "\\shell\\open\\command", "",
                                program + " \"%1\"");
  if (ok && type.printCommands) {
    ok = Registry::WriteText(Hive::ClassesRoot, id + "\\shell\\print\\command", "",
                             program + " /p \"%1\"") &&
         Registry::WriteText(Hive::ClassesRoot, id + "\\shell\\printto\\command", "",
                             program + " /pt \"%1\" \"%2\" \"%3\" \"%4\"");
  }
  return ok;
}

bool RegisterFileTypeWithDesktop(const FileType& type) {
  const std::string dataHome = XdgFolder("XDG_DATA_HOME", ".local/share");
  const std::string configHome = XdgFolder("XDG_CONFIG_HOME", ".config");
  if (dataHome.empty() || configHome.empty() || type.mimeType.empty() || type.typeId.empty() ||
      type.extension.size() < 2 || type.program.find_first_of("\r\n") != std::string::npos)
    return false;
  // Lower-cased, so "KXW.Doc" gives the files "kxw.doc.xml" and "kxw.doc.desktop".
  const std::string id = kxw::ToAsciiLower(type.typeId);
  const std::string desktopId = id + ".desktop";

  const std::string desktopEntry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      type.appName +
      "\n"
      "Exec=" +
      DesktopExecArgument(type.program) +
      " %f\n"
      "MimeType=" +
      type.mimeType +
      ";\n"
      "NoDisplay=true\n"
      "Terminal=false\n";

  bool desktopChanged = false;
  bool listChanged = false;
  const fs::path applications = fs::path(dataHome) / "applications";
  const fs::path mimeApps = fs::path(configHome) / "mimeapps.list";
  // Mime package, desktop entry, then mimeapps.list; a failure stops the later writes.
  bool ok = WriteMimePackage(dataHome, id, type.mimeType, type.typeName, type.extension) &&
            WriteIfDifferent(applications / desktopId, desktopEntry, desktopChanged) &&
            WriteIfDifferent(mimeApps,
                             WithDefaultApplication(ReadWhole(mimeApps), type.mimeType, desktopId),
                             listChanged);
  // The desktop database is refreshed only when the entry itself changed.
  if (ok && desktopChanged) RunTool("update-desktop-database", applications.string());
  return ok;
}

bool RegisterFileType(const FileType& type) {
  // Both are run before the results are combined, so a table that cannot be written does not keep
  // the desktop files from being written.
  const bool table = RegisterFileTypeInTable(type);
  const bool desktop = RegisterFileTypeWithDesktop(type);
  return table && desktop;
}

bool RegisterHtmlDocumentType(const std::string& extension, const std::string& id) {
  const std::string dataHome = XdgFolder("XDG_DATA_HOME", ".local/share");
  if (extension.size() < 2 || extension[0] != '.' || id.empty() || dataHome.empty()) return false;
  // No type id of its own: the extension points at "htmlfile" and names "text/html" as its content
  // type.
  const bool table = Registry::WriteText(Hive::ClassesRoot, extension, "", "htmlfile") &&
                     Registry::WriteText(Hive::ClassesRoot, extension, "Content Type", "text/html");
  const bool desktop =
      WriteMimePackage(dataHome, kxw::ToAsciiLower(id), "text/html", "", extension);
  return table && desktop;
}

std::vector<std::string> OpenCommandFor(const std::string& file) {
  const std::string name = fs::path(file).filename().string();
  // Only the last dot of the file name counts: "a.tar.gz" looks up ".gz", while "README" and "a."
  // give nothing.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return {};
  const auto typeId = Registry::ReadText(Hive::ClassesRoot, name.substr(dot));
  if (!typeId || typeId->empty()) return {};
  const auto command = Registry::ReadText(Hive::ClassesRoot, *typeId + "\\shell\\open\\command");
  if (!command) return {};
  // With the command "\"/opt/a b/Pagrin\" \"%1\"" and file "/d/x.kxw" the result is {"/opt/a
  // b/Pagrin", "/d/x.kxw"}.
  std::vector<std::string> words = SplitCommandLine(*command);
  for (std::string& word : words) word = ExpandPlaceholders(word, file);
  // An empty first word leaves no program to run, so it counts as no command.
  if (words.empty() || words.front().empty()) return {};
  return words;
}

}  // namespace win
