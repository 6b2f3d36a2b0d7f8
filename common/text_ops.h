// Text and folder helpers shared by the client and the web page download control: splitting a
// text at a separator, the host and the file name of a URL, percent escapes, and emptying a
// folder.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kxw {

// The most parts any split stores.
inline constexpr std::size_t kMaxSplitParts = 1000;

// Splits `text` at every occurrence of `separator` (matched exactly) into `parts`, in order:
// a leading, doubled or trailing separator gives an empty part. At most
// min(parts.size(), kMaxSplitParts) parts are stored; the rest of the text is then dropped.
// Parts after the last one stored are cleared. Returns the index of the last part stored,
// -1 for an empty text. An empty separator is never found: the whole text is part 0.
int SplitText(std::string_view text, std::span<std::string> parts, std::string_view separator);

// The same split into a new list of at most `capacity` parts.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator,
                                   std::size_t capacity = kMaxSplitParts);

// True when the lower-cased text contains "http://" or "https://": the address of a web
// server (a download by HTTP) rather than, say, an info hash.
bool HasWebAddress(std::string_view text);

// "https://" + the host (with any port) as written when the lower-cased URL starts with
// "https://", else "http://" + the host when it contains "http://"; otherwise the text before
// the first "/".
std::string GetUrlHost(std::string_view url);

// The last "/"-part of the URL up to any "?", or "NotTemp.Txt" when that is empty, "." or "..".
std::string UrlFileName(std::string_view url);

// The text with each "%" followed by two hex digits turned into that byte; any other "%"
// stays as it is ("50%.pdf", "a%zzb", a trailing "%4"). `plusIsSpace` (query values) also
// turns "+" into " ".
std::string PercentDecoded(std::string_view text, bool plusIsSpace = false);

// The text as a window shows it: its line ends in either order ("\r\n", "\n\r") or alone
// become one "\n" each, so that no carriage return shows as a blank at a line's start.
std::string ShownLineEnds(std::string_view text);

// Deletes up to 5,000 entries directly in `folder` that are not folders: files, and symbolic
// links as links (their targets stay). Never recurses. Failures are ignored. False only for an
// empty folder name.
bool ClearFolder(const std::string& folder);

}  // namespace kxw
