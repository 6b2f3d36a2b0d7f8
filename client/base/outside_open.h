// Documents, folders, web addresses and outside programs that the client hands to the desktop:
// a document opens with the program that the file-type table names for it, else with the
// desktop's openers (platform/win/desktop_open.h: the desktop's default application for its
// type); a folder and a web address open with the desktop's openers too (its file manager, its
// web browser); an outside program is a file that the client starts. When nothing opens the
// document, the folder or the address (the desktop has no program for its type, no web browser)
// or the outside program is missing, the user is told once, in Chinese, and the trace
// (harrowen.base) says which.
//
// Main thread; the desktop's answer comes back through the event loop.
#pragma once

#include <string>
#include <vector>

namespace win {
class MessageView;
}

namespace harrowen {

inline constexpr char kOutsideTitle[] = "提示";
// + the file's name.
inline constexpr char kNoProgramForDocument[] = "没有可以打开该文件的程序：";
// + the address.
inline constexpr char kNoBrowserForAddress[] = "没有可以打开该网址的网页浏览器：";
// + the folder.
inline constexpr char kNoProgramForFolder[] = "没有可以打开该文件夹的程序：";
inline constexpr char kNoSuchFolder[] = "文件夹不存在：";
// %1: the program's name.
inline constexpr char kOutsideProgramMissing[] = "找不到程序 %1，请重新安装Tessaly。";

// Where the user is told (the main window's messages); null: told nowhere, traced only.
void SetOutsideMessages(win::MessageView* view);

// Opens the document `file` as described above; false when it is missing or nothing could be
// started (the user was told).
bool OpenDocumentOutside(const std::string& file);

// Opens the web address `address` (checked by the caller: OpenWebAddress) as described above.
void OpenAddressOutside(const std::string& address);

// Opens the folder `folder` as described above; false when it is missing (the user was told).
bool OpenFolderOutside(const std::string& folder);

// Starts the outside program `path` with `args`; when `path` is empty or names no program
// (the program `name` is missing), tells the user and answers false.
bool StartOutsideProgram(const std::string& path, const std::string& name,
                         const std::vector<std::string>& args);

}  // namespace harrowen
