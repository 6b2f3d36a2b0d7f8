// File types: which program opens a document, kept as on Windows in the registry store's
// file-type table (HKEY_CLASSES_ROOT) and made known to the desktop (a shared-mime-info type
// and a .desktop entry that is the type's default application), so that both our own programs
// and a file manager open such files in the program.
//
// The table holds, for the type id T of extension E (extensions match in any letter case):
//   E                              default: T
//   T                              default: the type's name
//   T\DefaultIcon                  default: "\"program\",0"
//   T\shell\open\command           default: "\"program\" \"%1\""
//   T\shell\print\command          default: "\"program\" /p \"%1\""            (print commands)
//   T\shell\printto\command        default: "\"program\" /pt \"%1\" \"%2\" \"%3\" \"%4\""
#pragma once

#include <string>
#include <vector>

namespace win {

struct FileType {
  std::string extension;  // with its dot: ".KXW"
  std::string typeId;     // "KXW.Doc"
  std::string typeName;   // "Tessaly文档"
  std::string mimeType;   // the desktop's name for it: "application/x-kxw"
  std::string appName;    // the name of the desktop entry: "Tessaly 阅读器"
  std::string program;    // absolute path of the program that opens it
  bool printCommands = false;
};

// Records the type in the file-type table. False when the store cannot be written.
bool RegisterFileTypeInTable(const FileType& type);

// Makes the type known to the desktop of this user: "$XDG_DATA_HOME/mime/packages/<id>.xml",
// "$XDG_DATA_HOME/applications/<id>.desktop" (id: the type id in lower case) and the default
// in "$XDG_CONFIG_HOME/mimeapps.list"; refreshes the desktop's caches when a file changed.
// Files already as wanted are left alone, so that it costs little at every start.
bool RegisterFileTypeWithDesktop(const FileType& type);

// Both of the above.
bool RegisterFileType(const FileType& type);

// Makes `extension` (".KXH") an HTML document, which the desktop's web browser opens: in the
// table, the extension's type is "htmlfile" with the content type "text/html" and no program
// of its own; for the desktop, a package "<id>.xml" adds the extension to "text/html". False
// when either cannot be written.
bool RegisterHtmlDocumentType(const std::string& extension, const std::string& id);

// The command that opens `file` by its extension from the table's "open" command: program
// first, placeholders filled in. Empty when the table names none.
std::vector<std::string> OpenCommandFor(const std::string& file);

}  // namespace win
