// One request as a libcurl transfer: its handle with every option set, the body collected up
// to the request's limit, and the response once the transfer has ended. Shared by the
// blocking client and the request loop; not part of the module's interface.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <memory>

#include "platform/http/http_client.h"

namespace http {

class CurlTransfer {
 public:
  // `aborted` (may be null) ends the transfer as failed once it turns true.
  CurlTransfer(Request request, const std::atomic<bool>* aborted);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Null when no handle could be made.
  CURL* handle() const { return easy_; }
  // The response of a transfer that ended with `code`.
  Response Finish(CURLcode code);
  // A response that failed before any transfer.
  static Response Failed(std::string error);

 private:
  static size_t Collect(char* data, size_t size, size_t count, void* self);

  Request request_;
  const std::atomic<bool>* aborted_;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  char errorText_[CURL_ERROR_SIZE] = {};
  Response response_;
};

// curl_global_init, once per process, before any handle is made.
void InitCurlOnce();

}  // namespace http
