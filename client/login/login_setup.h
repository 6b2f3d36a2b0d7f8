// What the login gathers before its request: the install folder's start-up files, the
// login query and the host lists.
#pragma once

#include <string>
#include <vector>

namespace harrowen {

inline constexpr int kMaxBtBases = 100;

struct StartupFiles {
  std::string dataId = "100";        // DataID.ini line 0
  std::string softId = "200";        // SoftID.ini line 0
  std::string tgsId;                 // tgs.ini line 0
  std::string locationUrl;           // FirstID.ini line 0 (default: the service's location address)
  std::string daysWindow = "3";      // FirstID.ini line 1
  std::string engineText;            // RAROZA.ini line 0
  bool hasBtBases = false;           // RAROZA.ini had line 0: the bases below replace the built-in
  std::vector<std::string> btBases;  // RAROZA.ini lines 1.., trimmed, at most 100
};

// Reads DataID.ini, SoftID.ini, tgs.ini, FirstID.ini and RAROZA.ini of the install folder.
// A missing or empty file keeps the defaults; reading a file stops at its first missing line.
StartupFiles ReadStartupFiles(const std::string& installDir);

struct LoginQueryValues {
  std::string longId, userId, dataId, softId, userAdd, go, goTime, tgsId;
};
// "LongID=...&UserID=...&DataID=...&SoftID=...&UserAdd=...&Goto=...&GotoTime=...&TgsID=...",
// each value in GBK and percent-encoded.
std::string BuildLoginQuery(const LoginQueryValues& values);

// The login hosts 1 to 5 (index 1 = `mainUrl`), in a list of 10 whose unused entries are
// empty. Hosts 2 to 5 are built in; the tree's service settings (System/Service.ini:
// LoginHost2..5) may replace them. (The page hosts are the channel pages' own.)
std::vector<std::string> LoginHostList(const std::string& installDir, const std::string& mainUrl);
// The location request's address when FirstID.ini names none (Service.ini: LocationUrl).
std::string BuiltInLocationUrl(const std::string& installDir);

// The address of attempt `host` (a login host without its trailing "/").
std::string LoginRequestUrl(const std::string& host, const std::string& query);

}  // namespace harrowen
