// The server lines: for each network line (ISP) and province, the login host and the page host
// that serve it best. Two tables of 1,000 entries each, the entry of a line and province at
// index line * 50 + province; the install tree's service settings (System/Service.ini, keys
// "LineLoginHost" and "LinePageHost") can point every filled entry at one host, such as the
// local stand-in. Plain C++; no state.
#pragma once

#include <array>
#include <string>

namespace harrowen {

inline constexpr int kServerLineCount = 1000;
inline constexpr int kProvincesPerLine = 50;
using ServerLineTable = std::array<std::string, kServerLineCount>;

struct ServerLineTables {
  ServerLineTable login;
  ServerLineTable page;
};

// The two tables as built into the program, with the tree's settings applied (a setting that
// is not a plain host, with an optional port, is ignored).
ServerLineTables BuiltInServerLines(const std::string& installDir);

// The table index of a line and a province: lines above 1 (and negative provinces) use
// province 0.
int ServerLineIndex(int province, int line);

// Whether `host` is a plain host name or address with an optional ":port" and nothing else.
bool IsPlainHost(const std::string& host);

}  // namespace harrowen
