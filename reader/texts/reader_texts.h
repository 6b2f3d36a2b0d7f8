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
// The per-user profile key (under "Software") and the profile's name.
inline constexpr char kProfileKey[] = "Software\\应用程序向导生成的本地应用程序\\Tessaly";
// The open dialog's filter.
inline constexpr char kOpenFilter[] = "KXW Files (*.KXW)";

}  // namespace pagrin
