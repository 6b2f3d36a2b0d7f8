// One download of the HTTP engine (http, https or ftp): what it fetches, the values the
// engine publishes to callers (atomics, read from any thread), and the curl transfer that the
// engine's worker thread runs for it. Everything but the published values belongs to the
// worker.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/httpftp/engine.h"
#include "platform/httpftp/state_file.h"

namespace httpftp {

struct Proxy {
  std::string address, user_name, password;
};

// True for an absolute http, https or ftp URL: the only schemes downloaded, also after
// redirects.
bool IsDownloadUrl(const std::string& url);
// True for one plain file-name component: not empty, not "." or "..", no "/" or "\",
// no control characters, at most 255 bytes.
bool IsPlainFileName(const std::string& name);
// The last part of the URL's path, decoded, when it is a plain file name; else empty.
std::string FileNameFromUrl(const std::string& url);

class Download {
 public:
  // `saved` describes the download; `state_file` may be empty.
  Download(SavedDownload saved, std::string state_file, State state);
  ~Download();
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // Published values.
  std::atomic<int> state;
  std::atomic<std::int64_t> file_size{kUnknownSize};
  std::atomic<std::int64_t> downloaded{0};
  std::atomic<std::int32_t> speed{0};

  // Whether the last command given to the download asked it to run; guarded by the
  // engine's mutex. A stop or resume that the worker has not taken yet counts.
  bool run_requested = false;
  // A file larger than this fails (-1: any size); set before the engine takes the download.
  std::int64_t max_bytes = -1;

  // Worker calls.
  // Begins a transfer: from the first byte when `from_start`, else after the bytes on disk.
  void Start(CURLM* multi, const Proxy& proxy, bool from_start);
  // Ends a running transfer, keeping the file, and sets `new_state` (a finished download
  // stays finished).
  void Stop(CURLM* multi, State new_state);
  // The transfer has ended with `result`; settles the state, starts over once when the
  // server's answer to a Range request cannot be used, or continues after the bytes on disk
  // when the transfer stalled or broke off with bytes on disk: at once when this try brought
  // bytes, else after a wait that doubles with each such try (the download keeps running).
  void Done(CURLM* multi, const Proxy& proxy, CURLcode result);
  // Continues a download whose wait after a try that brought nothing is over; true when it
  // did. `next` gets the end of a wait still running.
  bool ContinueIfDue(CURLM* multi, const Proxy& proxy, std::chrono::steady_clock::time_point now,
                     std::optional<std::chrono::steady_clock::time_point>& next);
  // Updates `speed` from the bytes received since the last call, `seconds` ago.
  void MeasureSpeed(double seconds);
  const std::string& path() const { return path_; }
  const std::string& state_file() const { return state_file_; }

 private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  // True while the transfer talks FTP (the URL asked for, or the target of a redirect).
  bool ReceivingFtp() const;
  void ParseHeader(std::string_view line);
  bool BeginBody();     // the final response's headers are in: open the file or refuse
  bool BeginFtpBody();  // the first bytes of an FTP file are in: open the file
  bool OpenFile(std::int64_t size);
  bool CloseFile();
  void EndTransfer(CURLM* multi);
  void Save();
  void Finish();
  void Fail(std::string_view why);  // the state becomes kFailed; the trace says why

  SavedDownload saved_;
  const std::string state_file_;
  const std::string path_;

  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  int fd_ = -1;
  bool file_error_ = false;
  bool too_large_ = false;     // the file is larger than max_bytes
  bool start_over_ = false;    // the server answered a different range than asked
  bool started_over_ = false;  // this transfer already started over once
  // Tries in a row that stalled or broke off without bringing a byte, and when the next
  // begins (none while no wait runs).
  int empty_tries_ = 0;
  std::optional<std::chrono::steady_clock::time_point> continue_at_;
  std::int64_t offset_ = 0;   // where the body being received starts in the file
  std::int64_t written_ = 0;  // body bytes written at offset_
  std::int64_t last_measured_ = 0;

  // The response being received (several with redirects: the last one counts). An FTP
  // server's replies leave these alone.
  long status_ = 0;
  std::int64_t content_length_ = -1;
  std::int64_t range_start_ = -1;
  std::int64_t range_total_ = -1;
  std::string etag_, last_modified_;
};

}  // namespace httpftp
