/*
 * Fetches an address with a blocking GET and stores the body only when it is usable. A failed
 * request, a body of whitespace only, or one holding the service's error text in UTF-8 or GBK
 * leaves the file untouched.
 */
#include "client/watcher/fetch_to_file.h"

#include <fstream>

#include "client/portal/service_http.h"
#include "common/codepage.h"

namespace harrowen {

bool FetchToFile(const std::string& url, const std::string& file) {
  const http::Response response = ServiceClient().Get(url);
  if (!response.Ok()) return false;
  if (response.body.find_first_not_of(" \t\r\n\f\v") == std::string::npos) return false;
  // The error text in either of the service's encodings.
  for (const std::string& error : {std::string(kServiceErrorText), kxw::ToGbk(kServiceErrorText)})
    if (response.body.find(error) != std::string::npos) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(response.body.data(), std::streamsize(response.body.size()));
  out.close();
  // A failed write or close shows in the stream state.
  return bool(out);
}

}  // namespace harrowen
