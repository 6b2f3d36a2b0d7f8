// Names and texts of the reader that other programs and the user rely on.
#pragma once

namespace pagrin {

// The single-instance mutex.
inline constexpr char kInstanceMutexName[] = "NewKXFInstanceMutex";
// The frame's title; other programs look for a window whose title contains it.
inline constexpr char kReaderTitle[] = "Tessaly 阅读器";
// The class under which the frame enters the window directory.
inline constexpr char kFrameClassName[] = "PagrinMainFrame";
// The caption of every message box of the reader.
inline constexpr char kAppTitle[] = "Tessaly";
// %1: the runtime folder that cannot be trusted, where the single-instance mutex would lie.
inline constexpr char kRuntimeFolderUnsafe[] =
    "阅读器的运行文件夹 %1 不是只属于当前用户的文件夹（可能已被其他用户抢先建立），"
    "无法保证只运行一个阅读器，阅读器不能启动！请删除该文件夹后再启动。";
// The per-user profile key (under "Software") and the profile's name.
inline constexpr char kProfileKey[] = "Software\\应用程序向导生成的本地应用程序\\Tessaly";
// The open dialog's filter.
inline constexpr char kOpenFilter[] = "KXW Files (*.KXW)";

}  // namespace pagrin
