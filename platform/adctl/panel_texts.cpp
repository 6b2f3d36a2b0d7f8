/*
 * Turns the texts a host hands the control into what a panel shows. The issue query becomes names,
 * page placeholders are filled with those names, a clip description becomes a line and the
 * settings state text becomes numbers. Malformed input gives empty or none, and Value turns the
 * no-value markers into empty text everywhere.
 */
#include "platform/adctl/panel_texts.h"

#include <QString>
#include <charconv>
#include <vector>

#include "common/text_ops.h"

namespace adctl {
namespace {

// Values that name nothing: the pack writer's marker and the client's own panel markers.
bool IsNoValue(const std::string& value) {
  return value == "NotFind" || value == "KXW" || value == "POPU" || value == "TBDOWN";
}

std::string Value(const std::string& value) { return IsNoValue(value) ? std::string() : value; }

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // not replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A whole text read as a number in the C locale's form; none when anything else is in it.
template <class T>
std::optional<T> Number(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Empty text fails, and so does text with characters after the number: "12a" gives none, while
  // "1.000000" gives 1.0.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

IssueNames ParseIssueQuery(const std::string& query) {
  IssueNames issue;
  for (const std::string& pair : kxw::SplitText(query, "&")) {
    const std::size_t equals = pair.find('=');
    // A pair without "=" is skipped. The value runs to the end of the pair, so it may hold "=". A
    // repeated key keeps its last value.
    if (equals == std::string::npos) continue;
    const std::string key = pair.substr(0, equals);
    const std::string value = Value(pair.substr(equals + 1));
    if (key == "BN") issue.name = value;
    if (key == "BD") issue.date = value;
    if (key == "BI") issue.id = value;
  }
  return issue;
}

std::string FillIssuePlaceholders(const std::string& page, const IssueNames& issue, bool html) {
  const auto shown = [html](const std::string& value) {
    // Escaping makes a name such as "<b>x</b>" show as text, not markup.
    return html ? QString::fromStdString(value).toHtmlEscaped().toStdString() : value;
  };
  std::string filled = ReplaceAll(page, "%BN%", shown(issue.name));
  filled = ReplaceAll(filled, "%BD%", shown(issue.date));
  return ReplaceAll(filled, "%BI%", shown(issue.id));
}

std::string DescribeClip(const std::string& description) {
  const std::vector<std::string> parts = kxw::SplitText(description, "##");
  // "晨报##2011-02-13##2011-02-13##3##360##…" gives "晨报 2011-02-13 第3版". Fewer than five parts, or a
  // fourth part that is not a whole number, gives empty.
  if (parts.size() < 5 || !Number<int>(parts[3])) return {};
  std::string words = ShownPublicationName(parts[0]);
  if (!Value(parts[1]).empty()) words += " " + parts[1];
  return words + " 第" + parts[3] + "版";
}

std::optional<ReadingSettings> ParseReadingState(const std::string& text) {
  const std::vector<std::string> parts = kxw::SplitText(text, "##");
  if (parts.size() < 5) return std::nullopt;
  const auto zoom = Number<int>(parts[1]);
  const auto gamma = Number<double>(parts[2]);
  const auto contrast = Number<int>(parts[3]);
  const auto brightness = Number<int>(parts[4]);
  // One field that is not wholly a number rejects the whole text. "晨报##360##1.000000##0##0" gives
  // zoom 360, gamma 1.0, contrast 0 and brightness 0. Parts past the fifth are ignored.
  if (!zoom || !gamma || !contrast || !brightness) return std::nullopt;
  return ReadingSettings{parts[0], *zoom, *gamma, *contrast, *brightness};
}

std::string ShownPublicationName(const std::string& name) {
  return Value(name).empty() ? std::string("（未命名刊物）") : name;
}

}  // namespace adctl
