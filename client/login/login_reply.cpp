/*
 * Reads a login host's HTML answer as visible text and turns it into a verdict and a plan.
 * ReadLoginPage takes the title and the body text, with tags removed and entities decoded.
 * JudgeLoginPage splits that body on the reply separator, pads it to 16 parts and checks the two
 * markers. PlanLoginReply then reads the parts by number and keeps only values that pass its
 * checks: http or https addresses on one line, and integers within bounds. Both functions pad on
 * their own, so neither relies on the other's vector length.
 */
#include "client/login/login_reply.h"

#include <charconv>
#include <cstdint>

#include "common/ascii_case.h"
#include "common/download_names.h"
#include "common/text_ops.h"

namespace harrowen {
namespace {

// Replies are padded to this many parts so that indexes 0 to 15 can be read without bounds checks;
// longer replies keep their extra parts.
constexpr std::size_t kReplyParts = 16;

std::string Trimmed(std::string_view text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  // A reference such as "&#0;" or one naming a UTF-16 surrogate half or a value past U+10FFFF
  // writes U+FFFD instead, so no NUL byte or invalid sequence reaches the text.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // Example: 0xE9 takes two bytes, 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Text with its character references decoded (the common names and numeric ones).
std::string Decoded(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    // Only an '&' whose ';' lies within 10 characters is a candidate, so a name has at most 9
    // characters; "&amp;" gives end - i = 4.
    if (end == std::string_view::npos || end - i > 10) {
      out += text[i];
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    bool done = false;
    // Numeric form: "&#65;" is read in base 10 and "&#x41;" in base 16, and both give 65.
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      std::uint32_t code = 0;
      const auto [stop, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      // The digits must be non-empty, fully consumed and fit in 32 bits; "&#12a;" or "&#;" stays
      // as text.
      if (error == std::errc() && stop == digits.data() + digits.size() && !digits.empty()) {
        AppendUtf8(out, code);
        done = true;
      }
    } else {
      for (const auto& [entity, value] : kNames)
        if (name == entity) {
          out += value;
          done = true;
        }
    }
    // On success the loop jumps to the ';'. Otherwise only the '&' is copied and scanning resumes
    // at the next character, so the rest of the failed reference is copied as plain text.
    if (done) {
      i = end;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The text without its tags; a line break for <br> and the ends of blocks. Script and style
// contents are not text.
std::string WithoutTags(std::string_view html) {
  std::string out;
  // Tag names and the ends of script or style blocks are searched in the lowered copy, while text
  // is taken from the original; the shared indexes rely on the lowered copy keeping every byte at
  // its position.
  const std::string lower = kxw::ToAsciiLower(html);
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      const std::size_t next = html.find('<', i);
      out += Decoded(html.substr(i, next == std::string_view::npos ? next : next - i));
      i = next == std::string_view::npos ? html.size() : next;
      continue;
    }
    const std::size_t close = html.find('>', i);
    // A '<' with no '>' after it ends the scan, and the rest of the input is dropped.
    if (close == std::string_view::npos) break;
    std::string_view tag = std::string_view(lower).substr(i + 1, close - i - 1);
    const bool closing = !tag.empty() && tag[0] == '/';
    // A closing tag's name keeps its '/' because the cut starts at 0 while the search for its end
    // starts past the '/': "/div class=x" gives "/div", and "br/" gives "br".
    std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/", closing ? 1 : 0));
    i = close + 1;
    if (name == "script" || name == "style") {
      const std::size_t end = lower.find("</" + std::string(name), i);
      // Skips to just past the '>' of the matching close tag, and an unclosed block drops the rest
      // of the input. If that '>' is missing, npos + 1 wraps to 0, which the next line turns into
      // the end.
      i = end == std::string::npos ? html.size() : lower.find('>', end) + 1;
      if (i == 0) i = html.size();
    } else if (name == "br" || name == "/p" || name == "/div" || name == "/tr" || name == "/li") {
      out += "\r\n";
    }
  }
  return out;
}

bool IsLineFree(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

}  // namespace

LoginPage ReadLoginPage(std::string_view html) {
  LoginPage page;
  const std::string lower = kxw::ToAsciiLower(html);
  if (const auto open = lower.find("<title"); open != std::string::npos) {
    const auto start = lower.find('>', open);
    const auto end = lower.find("</title", open);
    if (start != std::string::npos && end != std::string::npos && start < end)
      page.title = Trimmed(Decoded(html.substr(start + 1, end - start - 1)));
  }
  std::size_t bodyStart = 0;
  std::size_t bodyEnd = html.size();
  // The body runs from after "<body...>" up to "</body". Without a body tag it starts after the
  // head's close, and with neither tag the whole page is read. An opening body tag that lacks its
  // '>' gives an empty body.
  if (const auto open = lower.find("<body"); open != std::string::npos) {
    const auto start = lower.find('>', open);
    bodyStart = start == std::string::npos ? html.size() : start + 1;
    if (const auto end = lower.find("</body", bodyStart); end != std::string::npos) bodyEnd = end;
  } else if (const auto head = lower.find("</head"); head != std::string::npos) {
    bodyStart = lower.find('>', head) + 1;
  }
  page.bodyText = WithoutTags(html.substr(bodyStart, bodyEnd - bodyStart));
  return page;
}

int IntegerOr(std::string_view text, int fallback) {
  // from_chars accepts a '-' but not a '+', so one '+' is removed first. "+12" gives 12, while
  // "12a", " 12", "" and values outside int give `fallback`.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

LoginVerdict JudgeLoginPage(const LoginPage& page, std::vector<std::string>* parts) {
  // A title that reads exactly -1453 takes the same path as a non-integer title.
  constexpr int kNoTitle = -1453;
  // The browser's error text decides first, even when the title is an integer.
  if (page.bodyText.find(kBrowserErrorText) != std::string::npos) return LoginVerdict::kNextHost;
  if (IntegerOr(page.title, kNoTitle) == kNoTitle) return LoginVerdict::kNextHost;
  std::vector<std::string> split = kxw::SplitText(Trimmed(page.bodyText), kReplySeparator);
  // Padding comes before the marker test, so a short reply compares empty strings and is simply
  // not marked.
  if (split.size() < kReplyParts) split.resize(kReplyParts);
  const bool marked = split[0] == kReplyMarker0 && split[1] == kReplyMarker1;
  if (parts) *parts = std::move(split);
  return marked ? LoginVerdict::kApply : LoginVerdict::kPortal;
}

LoginReplyPlan PlanLoginReply(const std::vector<std::string>& given) {
  std::vector<std::string> parts = given;
  if (parts.size() < kReplyParts) parts.resize(kReplyParts);
  LoginReplyPlan plan;
  // A non-empty part 4 enables the account values, which are taken from parts 7, 8, 10 and 11;
  // part 9 is not read.
  if (!parts[4].empty())
    plan.accountValues = {
        {"Add4", parts[7]}, {"Add5", parts[8]}, {"MovePos", parts[10]}, {"IDName", parts[11]}};
  // Only a part 12 that reads as a non-negative integer enables the first channel; "" or "-1"
  // leaves it off.
  if (IntegerOr(parts[12], -1) >= 0)
    plan.firstChannel = {{"FirstBut", parts[12]}, {"FirstButTimer", parts[13]}};

  const int delay = IntegerOr(parts[14], 0);
  const std::string& address = parts[15];
  if (delay > 0 && kxw::IsHttpUrl(address) && IsLineFree(address)) {
    PopupAd popup;
    popup.url = address;
    // The delay is capped at 86400 seconds before the multiplication, which keeps the product
    // within int: part 14 "5" gives 5000 ms.
    popup.delayMs = std::min(delay, kMaxPopupDelaySeconds) * 1000;
    // "pop?640&480&" gives the fields "640", "480" and a trailing empty one, which meets the
    // three-field test. A side outside 100 to 4096, or one that is not an integer, falls back to
    // 800 or 600.
    const std::vector<std::string> pieces = kxw::SplitText(address, "?");
    if (pieces.size() >= 2) {
      const std::vector<std::string> fields = kxw::SplitText(pieces[1], "&");
      if (fields.size() >= 3) {
        const auto side = [](const std::string& text, int fallback) {
          const int value = IntegerOr(text, fallback);
          return value >= kMinPopupSide && value <= kMaxPopupSide ? value : fallback;
        };
        popup.width = side(fields[0], 800);
        popup.height = side(fields[1], 600);
      }
    }
    plan.popup = popup;
  }
  if (!parts[2].empty() && kxw::IsHttpUrl(parts[2]) && IsLineFree(parts[2]))
    plan.dataUpdateUrl = parts[2];
  if (kxw::IsHttpUrl(parts[3]) && IsLineFree(parts[3])) plan.programUpdateUrl = parts[3];
  return plan;
}

}  // namespace harrowen
