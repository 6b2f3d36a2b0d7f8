// Harrowen's fixed names and texts: what other programs find it by, and its messages.
#pragma once

namespace harrowen {

inline constexpr char kInstanceMutexName[] = "QZVReadMainFromMutex";
// The main window as other programs find it: its class and its design caption.
inline constexpr char kMainFormClass[] = "TMainForm";
inline constexpr char kMainFormTitle[] = "QZVMang Reader";

inline constexpr char kHintTitle[] = "提示";
inline constexpr char kAlreadyRunning[] =
    "本软件已经启动，在任务栏的右下角！或者正在退出中，请稍候再启动！";
// %1: the runtime folder that cannot be trusted.
inline constexpr char kRuntimeFolderUnsafe[] =
    "本软件的运行文件夹 %1 不是只属于当前用户的文件夹（可能已被其他用户抢先建立），"
    "无法保证只运行一个本软件，程序不能启动！请删除该文件夹后再启动。";
inline constexpr char kStartFailed[] = "启动程序时出现异常,程序运行失败!";
inline constexpr char kFirstShowFailed[] = "初始化100秒时出错";
inline constexpr char kCaptionText[] = "欢迎使用Tessaly--2011正式版V2.0";

// The windows that the exit closes: the reader's and the guide windows.
inline constexpr char kReaderWindowTitle[] = "Tessaly 阅读器";
inline constexpr char kGuideWindowTitle[] = "Tessaly网络引导器";

// How long a second start waits for the running instance's window.
inline constexpr int kHandOverWaitMs = 10000;

}  // namespace harrowen
