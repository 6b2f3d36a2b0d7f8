#include "platform/httpftp/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "common/ascii_case.h"
#include "platform/httpftp/httpftp_log.h"

namespace httpftp {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && kxw::IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && kxw::IsAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::int64_t ParseSize(std::string_view text) {
  std::int64_t value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0 ? value : -1;
}

// "bytes first-last/total" or "bytes */total": first and total, -1 where absent.
void ParseContentRange(std::string_view value, std::int64_t& first, std::int64_t& total) {
  first = total = -1;
  value = Trim(value);
  if (kxw::ToAsciiLower(value.substr(0, 6)) != "bytes ") return;
  value = Trim(value.substr(6));
  auto slash = value.find('/');
  if (slash == std::string_view::npos) return;
  total = ParseSize(Trim(value.substr(slash + 1)));
  auto dash = value.find('-');
  if (dash != std::string_view::npos && dash < slash)
    first = ParseSize(Trim(value.substr(0, dash)));
}

std::int64_t SizeOnDisk(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
}

// A transfer silent for this long has stalled: it ends, and continues where the file ends.
constexpr long kStallSeconds = 20;
// The wait before a try that follows one that brought nothing, doubled for each further such
// try up to the longest: a server or proxy that holds its connections silent, or closes them
// at once, is asked again, never left for good and never flooded.
constexpr std::chrono::seconds kFirstEmptyTryWait{5};
constexpr std::chrono::seconds kLongestEmptyTryWait{60};

// Results of a transfer that stalled or broke off midway: the server may have more.
bool BrokeOff(CURLcode result) {
  return result == CURLE_OPERATION_TIMEDOUT || result == CURLE_PARTIAL_FILE ||
         result == CURLE_RECV_ERROR || result == CURLE_GOT_NOTHING;
}

std::string UrlPart(const std::string& url, CURLUPart part, unsigned int flags) {
  std::string result;
  CURLU* parsed = curl_url();
  char* value = nullptr;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, part, &value, flags) == CURLUE_OK && value)
    result = value;
  curl_free(value);
  curl_url_cleanup(parsed);
  return result;
}

}  // namespace

bool IsDownloadUrl(const std::string& url) {
  std::string scheme = kxw::ToAsciiLower(UrlPart(url, CURLUPART_SCHEME, 0));
  return scheme == "http" || scheme == "https" || scheme == "ftp";
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  return true;
}

std::string FileNameFromUrl(const std::string& url) {
  std::string path = UrlPart(url, CURLUPART_PATH, CURLU_URLDECODE);
  std::string name = path.substr(path.find_last_of('/') + 1);
  return IsPlainFileName(name) ? name : std::string();
}

Download::Download(SavedDownload saved, std::string state_file, State initial)
    : state(initial),
      saved_(std::move(saved)),
      state_file_(std::move(state_file)),
      path_(saved_.folder.empty() || saved_.folder.back() == '/'
                ? saved_.folder + saved_.file_name
                : saved_.folder + "/" + saved_.file_name) {
  file_size = saved_.file_size;
  std::int64_t on_disk = SizeOnDisk(path_);
  downloaded = on_disk > 0 ? on_disk : 0;
  if (initial == kStopped && saved_.finished) {
    if (on_disk >= 0 && on_disk == saved_.file_size)
      state = kFinished;
    else
      saved_.finished = false;  // the file went away: fetch it again when resumed
  }
}

Download::~Download() {
  if (easy_) curl_easy_cleanup(easy_);
  curl_slist_free_all(headers_);
  CloseFile();
}

void Download::Start(CURLM* multi, const Proxy& proxy, bool from_start) {
  continue_at_.reset();
  if (easy_ || state == kFinished) return;
  if (!IsDownloadUrl(saved_.url) || !IsPlainFileName(saved_.file_name)) {
    Fail("not a download address or file name");
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(saved_.folder, error);
  if (!std::filesystem::is_directory(saved_.folder, error)) {
    Fail("no folder " + saved_.folder + ": " + error.message());
    return;
  }
  offset_ = from_start ? 0 : std::max<std::int64_t>(SizeOnDisk(path_), 0);
  if (saved_.file_size >= 0 && offset_ > saved_.file_size) offset_ = 0;
  written_ = 0;
  downloaded = offset_;
  last_measured_ = offset_;
  start_over_ = file_error_ = too_large_ = false;
  status_ = 0;

  easy_ = curl_easy_init();
  if (!easy_) {
    Fail("curl_easy_init failed");
    return;
  }
  curl_easy_setopt(easy_, CURLOPT_URL, saved_.url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);  // a silent transfer ends
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // An empty proxy also keeps curl from taking one from the environment.
  curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.address.c_str());
  if (!proxy.user_name.empty()) {
    curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, proxy.user_name.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
  }
  if (!saved_.referer.empty()) curl_easy_setopt(easy_, CURLOPT_REFERER, saved_.referer.c_str());
  curl_slist_free_all(headers_);
  headers_ = nullptr;
  if (offset_ > 0) {
    curl_easy_setopt(easy_, CURLOPT_RANGE, (std::to_string(offset_) + "-").c_str());
    if (!saved_.validator.empty())
      headers_ = curl_slist_append(headers_, ("If-Range: " + saved_.validator).c_str());
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Download::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Download::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  if (curl_multi_add_handle(multi, easy_) != CURLM_OK) {
    curl_easy_cleanup(easy_);
    easy_ = nullptr;
    Fail("curl_multi_add_handle failed");
    return;
  }
  state = kRunning;
  Save();
}

void Download::Stop(CURLM* multi, State new_state) {
  continue_at_.reset();
  empty_tries_ = 0;
  if (easy_) {
    EndTransfer(multi);
    Save();
  }
  speed = 0;
  started_over_ = false;
  if (state != kFinished) state = new_state;
}

void Download::Done(CURLM* multi, const Proxy& proxy, CURLcode result) {
  bool had_body = fd_ >= 0;
  bool closed = CloseFile();
  const bool ftp = ReceivingFtp();
  EndTransfer(multi);
  speed = 0;
  bool may_start_over = !started_over_;
  started_over_ = false;
  std::int64_t received = offset_ + written_;
  if (too_large_) {
    Fail("the file is larger than " + std::to_string(max_bytes) + " bytes");
    Save();
    return;
  }
  if (result == CURLE_OK && !had_body && ftp) {  // an empty file, or all of it was here
    if (offset_ == 0 && !OpenFile(0)) {
      Fail("cannot create " + path_);
      return;
    }
    CloseFile();
    saved_.file_size = offset_;
    Finish();
    return;
  }
  if (result == CURLE_OK && had_body) {
    bool complete =
        closed && !file_error_ && (saved_.file_size < 0 || received == saved_.file_size);
    if (complete) {
      saved_.file_size = received;
      Finish();
    } else {
      Fail(file_error_ || !closed ? "cannot write " + path_
                                  : "the transfer ended after " + std::to_string(received) +
                                        " of " + std::to_string(saved_.file_size) + " bytes");
      Save();
    }
    return;
  }
  if (ftp ? result == CURLE_REMOTE_FILE_NOT_FOUND || result == CURLE_FTP_COULDNT_RETR_FILE
          : status_ == 404 || status_ == 410) {
    state = kNotFound;
    return;
  }
  if (BrokeOff(result) && written_ > 0 && !file_error_) {  // this try brought bytes
    qCDebug(lcHttpFtp).noquote() << "download to" << QString::fromStdString(path_)
                                 << "broke off:" << curl_easy_strerror(result)
                                 << "; it continues after" << received << "bytes";
    empty_tries_ = 0;
    Start(multi, proxy, false);
    return;
  }
  // A try that continued a download and brought nothing (the server, or a proxy on the way,
  // held the connection silent or dropped it) is followed by another after a wait.
  if (BrokeOff(result) && received > 0 && !file_error_ && status_ < 400) {
    const auto wait = std::min<std::chrono::seconds>(
        kFirstEmptyTryWait * (1 << std::min(empty_tries_, 4)), kLongestEmptyTryWait);
    ++empty_tries_;
    continue_at_ = std::chrono::steady_clock::now() + wait;
    qCDebug(lcHttpFtp).noquote() << "download to" << QString::fromStdString(path_)
                                 << "brought nothing:" << curl_easy_strerror(result)
                                 << "; it continues after" << received << "bytes in" << wait.count()
                                 << "s";
    return;
  }
  // An FTP server that cannot continue where the file ends gives the whole file.
  if (ftp && (result == CURLE_FTP_COULDNT_USE_REST || result == CURLE_BAD_DOWNLOAD_RESUME))
    start_over_ = offset_ > 0;
  if (status_ == 416 && offset_ > 0 && range_total_ == offset_) {  // it was all here already
    saved_.file_size = offset_;
    Finish();
    return;
  }
  if ((start_over_ || status_ == 416) && may_start_over) {
    Start(multi, proxy, true);
    started_over_ = true;
    return;
  }
  // An error status ends the transfer at its body, which curl then reports as a failed write:
  // the status is the cause.
  if (status_ >= 400 && !file_error_) {
    Fail("the server answered with status " + std::to_string(status_));
  } else {
    Fail(std::string(curl_easy_strerror(result)) +
         (status_ != 0 ? ", status " + std::to_string(status_) : std::string()) +
         (file_error_ ? ", cannot write " + path_ : std::string()));
  }
  Save();
}

bool Download::ContinueIfDue(CURLM* multi, const Proxy& proxy,
                             std::chrono::steady_clock::time_point now,
                             std::optional<std::chrono::steady_clock::time_point>& next) {
  if (!continue_at_) return false;
  if (now < *continue_at_) {
    if (!next || *continue_at_ < *next) next = continue_at_;
    return false;
  }
  Start(multi, proxy, false);
  return true;
}

void Download::Fail(std::string_view why) {
  state = kFailed;
  // The file names the download: its address may hold a password.
  qCDebug(lcHttpFtp).noquote() << "download to" << QString::fromStdString(path_)
                               << "failed:" << QString::fromUtf8(why.data(), why.size());
}

void Download::MeasureSpeed(double seconds) {
  std::int64_t now = downloaded;
  if (!easy_ || seconds <= 0) {
    speed = 0;
  } else {
    double rate = static_cast<double>(now - last_measured_) / seconds;
    speed = static_cast<std::int32_t>(std::clamp(rate, 0.0, 2147483647.0));
  }
  last_measured_ = now;
}

bool Download::ReceivingFtp() const {
  char* url = nullptr;
  if (!easy_ || curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
    return false;
  return kxw::ToAsciiLower(std::string_view(url).substr(0, 6)) == "ftp://";
}

size_t Download::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto& download = *static_cast<Download*>(self);
  if (download.ReceivingFtp()) return size * count;  // the FTP server's replies
  std::string_view line(data, size * count);
  if (Trim(line).empty()) return download.BeginBody() ? size * count : 0;
  download.ParseHeader(line);
  return size * count;
}

void Download::ParseHeader(std::string_view line) {
  if (line.substr(0, 5) == "HTTP/") {  // a new response (after a redirect, or 100 Continue)
    auto space = line.find(' ');
    status_ = space == std::string_view::npos ? 0 : ParseSize(Trim(line.substr(space + 1, 3)));
    content_length_ = range_start_ = range_total_ = -1;
    etag_.clear();
    last_modified_.clear();
    return;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string name = kxw::ToAsciiLower(Trim(line.substr(0, colon)));
  std::string_view value = Trim(line.substr(colon + 1));
  if (name == "content-length")
    content_length_ = ParseSize(value);
  else if (name == "content-range")
    ParseContentRange(value, range_start_, range_total_);
  else if (name == "etag")
    etag_ = value;
  else if (name == "last-modified")
    last_modified_ = value;
}

bool Download::BeginBody() {
  if (status_ < 200 || (status_ >= 300 && status_ < 400)) return true;  // more responses follow
  std::int64_t size;
  if (status_ == 200) {  // the whole file: the server ignored Range, or there was none
    offset_ = 0;
    size = content_length_;
  } else if (status_ == 206 && range_start_ == offset_) {
    size = range_total_;
  } else {
    start_over_ = status_ == 206;  // another range than asked for
    return false;                  // error statuses are settled when the transfer ends
  }
  saved_.validator = etag_.empty() ? last_modified_ : etag_;
  return OpenFile(size);
}

// The server continues at offset_ (curl asked it to with REST) and tells the bytes that
// follow; it gives no validator.
bool Download::BeginFtpBody() {
  curl_off_t following = -1;
  curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &following);
  saved_.validator.clear();
  return OpenFile(following >= 0 ? offset_ + following : -1);
}

// Opens the file for the body that starts at offset_, of a file of `size` bytes (-1 when
// unknown).
bool Download::OpenFile(std::int64_t size) {
  if (max_bytes >= 0 && size > max_bytes) {
    too_large_ = true;
    return false;
  }
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (offset_ == 0 ? O_TRUNC : 0);
  fd_ = open(path_.c_str(), flags, 0644);
  if (fd_ < 0) {
    file_error_ = true;
    return false;
  }
  // A downloaded file is data: one already there (an earlier download's) loses its execute
  // bits before the first byte is written.
  struct stat st;
  if (fstat(fd_, &st) == 0 && (st.st_mode & 0111)) fchmod(fd_, st.st_mode & 07666);
  written_ = 0;
  downloaded = offset_;
  file_size = size;
  saved_.file_size = size;
  Save();
  return true;
}

size_t Download::OnBody(char* data, size_t size, size_t count, void* self) {
  auto& download = *static_cast<Download*>(self);
  size_t length = size * count;
  if (download.fd_ < 0 && (!download.ReceivingFtp() || !download.BeginFtpBody())) return 0;
  if (download.max_bytes >= 0 &&
      download.offset_ + download.written_ + static_cast<std::int64_t>(length) >
          download.max_bytes) {
    download.too_large_ = true;
    return 0;
  }
  for (size_t done = 0; done < length;) {
    ssize_t wrote = pwrite(download.fd_, data + done, length - done,
                           static_cast<off_t>(download.offset_ + download.written_));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      download.file_error_ = true;
      return 0;
    }
    done += static_cast<size_t>(wrote);
    download.written_ += wrote;
  }
  download.downloaded = download.offset_ + download.written_;
  return length;
}

bool Download::CloseFile() {
  if (fd_ < 0) return true;
  bool closed = close(fd_) == 0;
  fd_ = -1;
  return closed;
}

void Download::EndTransfer(CURLM* multi) {
  if (!easy_) return;
  curl_multi_remove_handle(multi, easy_);
  curl_easy_cleanup(easy_);
  easy_ = nullptr;
  curl_slist_free_all(headers_);
  headers_ = nullptr;
  CloseFile();
}

void Download::Save() {
  if (!state_file_.empty()) SaveState(state_file_, saved_);
}

void Download::Finish() {
  file_size = saved_.file_size;
  downloaded = saved_.file_size;
  saved_.finished = true;
  Save();
  state = kFinished;
}

}  // namespace httpftp
