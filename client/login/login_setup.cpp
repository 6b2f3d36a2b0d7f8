/*
 * Gathers the login's inputs before its request. ReadStartupFiles reads the install folder's small
 * ini files line by line, converting each line from GBK, and keeps defaults for anything missing.
 * BuildLoginQuery joins the query fields in a fixed order. LoginHostList and BuiltInLocationUrl
 * take addresses from the service settings, with built-in fallbacks, and LoginRequestUrl joins a
 * host and a query.
 */
#include "client/login/login_setup.h"

#include <algorithm>
#include <fstream>

#include "client/base/service_addresses.h"
#include "common/codepage.h"
#include "platform/http/query_value.h"

namespace harrowen {
namespace {

// Only space, tab, CR and LF count as blank here.
std::string Trimmed(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

// The file's lines (GBK on disk) as UTF-8, without their line ends.
std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() <= kMaxBtBases && std::getline(in, line)) {
    // Drops the CR of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(kxw::FromGbk(line));
  }
  return lines;
}

}  // namespace

StartupFiles ReadStartupFiles(const std::string& installDir) {
  StartupFiles files;
  files.locationUrl = BuiltInLocationUrl(installDir);
  const auto lines = [&](const char* name) { return Lines(installDir + "/" + name); };
  if (const auto l = lines("DataID.ini"); !l.empty()) files.dataId = Trimmed(l[0]);
  if (const auto l = lines("SoftID.ini"); !l.empty()) files.softId = Trimmed(l[0]);
  if (const auto l = lines("tgs.ini"); !l.empty()) files.tgsId = Trimmed(l[0]);
  if (const auto l = lines("FirstID.ini"); !l.empty()) {
    // Unlike the ids, this address is kept untrimmed.
    files.locationUrl = l[0];
    if (l.size() > 1) files.daysWindow = l[1];
  }
  if (const auto l = lines("RAROZA.ini"); !l.empty()) {
    files.engineText = l[0];
    files.hasBtBases = true;
    for (std::size_t i = 1; i < l.size() && files.btBases.size() < kMaxBtBases; ++i)
      files.btBases.push_back(Trimmed(l[i]));
  }
  return files;
}

std::string BuildLoginQuery(const LoginQueryValues& v) {
  const auto pair = [](const char* key, const std::string& value) {
    return std::string(key) + "=" + http::EncodeQueryValue(value);
  };
  return pair("LongID", v.longId) + "&" + pair("UserID", v.userId) + "&" +
         pair("DataID", v.dataId) + "&" + pair("SoftID", v.softId) + "&" +
         pair("UserAdd", v.userAdd) + "&" + pair("Goto", v.go) + "&" + pair("GotoTime", v.goTime) +
         "&" + pair("TgsID", v.tgsId);
}

std::vector<std::string> LoginHostList(const std::string& installDir, const std::string& mainUrl) {
  // Index 0 and indexes 6 to 9 stay empty so that a host's number is also its index.
  std::vector<std::string> hosts(10);
  hosts[1] = mainUrl;
  for (int i = 2; i <= 5; ++i)
    hosts[i] = ServiceAddress(installDir, "LoginHost" + std::to_string(i),
                              "http://login" + std::to_string(i) + ".tessaly.invalid");
  return hosts;
}

std::string BuiltInLocationUrl(const std::string& installDir) {
  return ServiceAddress(installDir, "LocationUrl",
                        "http://addr.tessaly.invalid/LongClientStart/getadd.asp");
}

// `host` must not end with '/', or the path gets a doubled slash.
std::string LoginRequestUrl(const std::string& host, const std::string& query) {
  return host + "/LongClientStart/ClientLong.asp?" + query;
}

}  // namespace harrowen
