/*
 * Checks URL schemes and hosts by comparing ASCII prefixes, tidies typed addresses, and reduces
 * file names to one component. IsDownloadUrl and IsHttpUrl differ only in the scheme list they
 * hand to HasSchemeAndHost, and none of the functions keep state between calls.
 */
#include "common/download_names.h"

#include <algorithm>
#include <initializer_list>

#include "common/ascii_case.h"

namespace kxw {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// True when `url` starts with one of the schemes followed by "://" and a host.
bool HasSchemeAndHost(std::string_view url, std::initializer_list<std::string_view> schemes) {
  for (std::string_view scheme : schemes) {
    if (StartsWithNoCase(url, scheme) && url.substr(scheme.size()).starts_with("://")) {
      const std::string_view rest = url.substr(scheme.size() + 3);
      return !rest.empty() && rest.front() != '/';
    }
  }
  return false;
}

}  // namespace

bool IsDownloadUrl(std::string_view url) { return HasSchemeAndHost(url, {"http", "https", "ftp"}); }

bool IsHttpUrl(std::string_view url) { return HasSchemeAndHost(url, {"http", "https"}); }

std::string TidyUrl(std::string_view url) {
  const auto first = url.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Only blanks are trimmed and encoded; tabs and other characters pass through as they are.
  const std::string_view trimmed = url.substr(first, url.find_last_not_of(' ') - first + 1);
  std::string tidy;
  for (char c : trimmed) {
    if (c == ' ')
      tidy += "%20";
    else
      tidy += c;
  }
  return tidy;
}

bool LooksLikeUrl(std::string_view text) {
  const auto colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return IsAsciiAlnum(c) || c == '+' || c == '-' || c == '.'; });
}

std::string SanitiseFileName(std::string_view name) {
  std::string clean;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    clean += (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) ? '_' : c;
  }
  const auto first = clean.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  clean = clean.substr(first, clean.find_last_not_of(' ') - first + 1);
  if (clean.size() > 255) {
    std::size_t cut = 255;
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
    clean.resize(cut);
  }
  if (clean == "." || clean == "..") return {};
  return clean;
}

}  // namespace kxw
