// The HTTP download engine: downloads files over HTTP, HTTPS and FTP on one worker thread.
// Each file is written in place as its bytes arrive, so a reader can open it while it
// grows. A download's progress is kept in a state file, so that a stopped or interrupted
// download resumes with a Range request (and starts over when the server ignores Range).
//
// Every call is thread-safe and quick: it reads published values or queues work for the
// worker. Engines are independent objects; several may run in one process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace httpftp {

// A download's handle: above 100 for a download the engine knows, 0 for none.
using Handle = std::uint32_t;
inline constexpr Handle kFirstHandle = 101;

// Sizes that are not known yet read as all bits set.
inline constexpr std::int64_t kUnknownSize = -1;

// Download states.
enum State : int {
  kNotFound = 0,  // the server has no such file (404, 410)
  kRunning = 1,   // connecting or receiving
  kStopped = 3,   // stopped by Downloader_Stop, or loaded and not resumed yet
  kFailed = 4,    // refused address, network or server error, or a file that cannot be written
  kFinished = 5,  // the whole file is on disk and closed
};

// The referring address that a host gives downloads when its settings name none.
inline constexpr char kDefaultReferer[] = "http://www.kxwsoft.com/";

struct DownloadOptions {
  std::string state_file;  // where the download keeps its progress; empty = nowhere
  std::string referer;     // sent as Referer; empty = none
  // A file larger than this fails as soon as it is announced or written past it; -1 = any.
  std::int64_t max_bytes = -1;
};

class Engine {
 public:
  Engine();
  ~Engine();  // Shutdown()
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Starts the worker thread. Calls before Startup (or after Shutdown) get handle 0.
  void Startup();
  // Stops every download (files and state files stay, so they can be loaded again),
  // forgets every handle and joins the worker.
  void Shutdown();

  // Proxy for downloads started from now on: "host:port" or "host" (an HTTP proxy), or a
  // URL such as "socks5://host:port"; empty = direct connections.
  void SetProxy(const std::string& address, const std::string& user_name,
                const std::string& password);

  // Starts downloading `url` (http, https or ftp only, also after redirects) into
  // folder/file_name, from the beginning; blanks inside the URL are sent percent-encoded.
  // An empty file name takes the last part of the URL's path. The folder is created when
  // missing. A refused address or file name still gives a handle, in state kFailed, so that
  // the caller sees the failure.
  Handle Downloader_Initialize(const std::string& url, const std::string& folder,
                               const std::string& file_name, const DownloadOptions& options);
  // The download saved in `state_file`, stopped (or kFinished when its file is complete);
  // Downloader_Resume continues it from the bytes already on disk. An unreadable state file
  // gives a handle in state kFailed.
  Handle Downloader_Load(const std::string& state_file);

  // Continues a stopped, failed or not-found download from the bytes on disk; nothing for
  // a running or finished one.
  void Downloader_Resume(Handle handle);
  // Stops a running download, keeping its file and state file.
  void Downloader_Stop(Handle handle);
  // Stops the download and forgets the handle; `delete_file` also removes the file and its
  // state file.
  void Downloader_Release(Handle handle, bool delete_file);

  // The State; kFailed for a handle the engine does not know.
  int Downloader_GetState(Handle handle);
  // The file's full size in bytes, kUnknownSize until the server has told it.
  std::int64_t Downloader_GetFileSize(Handle handle);
  // Bytes of the file on disk.
  std::int64_t Downloader_GetDownloadedSize(Handle handle);
  // 0 to 100; 0 while the size is unknown, 100 once finished.
  double Downloader_GetPercentDone(Handle handle);
  // Bytes per second over the last second.
  std::int32_t Downloader_GetSpeed(Handle handle);
  // The path of the file the download writes (its folder and its file name, taken from the
  // URL when none was given); empty for a handle the engine does not know.
  std::string Downloader_GetFilePath(Handle handle);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace httpftp
