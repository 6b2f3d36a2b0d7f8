// A plain HTTP client for the stand-in's tests: one request, its status, headers and body.
#pragma once

#include <string>

namespace kxw::test {

struct GetReply {
  long status = 0;  // 0 when no answer came
  std::string body{};
  std::string headers{};
};

struct GetOptions {
  std::string range{};                // a byte range ("4096-"), none when empty
  bool follow = false;                // follow redirections
  const std::string* post = nullptr;  // a POST with this body instead of a GET
};

// Asks `url` directly (never through a proxy).
GetReply Get(const std::string& url, const GetOptions& options = {});

}  // namespace kxw::test
