/*
 * Turns the tree file's GBK text into nodes with depths, builds the seven day-node texts from the
 * local date, maps a node back to the view it lists, and gives each view its columns and row
 * cells. DayNodeTexts lays out dates exactly where ViewOfNode reads them by byte offset, so the
 * two change together.
 */
#include "client/library/library_views.h"

#include <cstdio>
#include <ctime>

#include "common/codepage.h"

namespace harrowen {
namespace {

// Indexed by weekday::c_encoding(), where 0 is Sunday.
constexpr const char* kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};  // Sunday first
// Indexed by the day's place among the seven, oldest first.
constexpr const char* kDaySuffixes[] = {"及以前", "", "", "", "前天", "昨天", "今天"};

const ViewColumns kDatedColumns{{"日期", "名称", "下载状态"}, {80, 110}};
const ViewColumns kDayColumns{{"名称", "所属地区", "下载状态"}, {110, 71}};

}  // namespace

std::vector<TreeLine> ParseTreeText(std::string_view gbk) {
  std::vector<TreeLine> lines;
  const std::string text = kxw::FromGbk(gbk);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Past the last line, start ends beyond the text's size and the loop stops.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int depth = 0;
    while (depth < static_cast<int>(line.size()) && line[depth] == '\t') ++depth;
    line.erase(0, depth);
    // A line of only spaces once its tabs are gone is no node and does not count as the line
    // before.
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    // The first line is the root at depth 0; a later line is capped at one below the line before
    // and lifted to at least 1, so "\t\t\t北京" after a depth-1 line gets depth 2.
    if (lines.empty())
      depth = 0;
    else if (depth > lines.back().depth + 1)
      depth = lines.back().depth + 1;
    if (!lines.empty() && depth == 0) depth = 1;  // one root
    lines.push_back({depth, line});
  }
  return lines;
}

std::chrono::year_month_day LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

std::vector<std::string> DayNodeTexts(std::chrono::year_month_day today) {
  std::vector<std::string> texts;
  const std::chrono::sys_days base{today};
  // With today 2026-12-13, back 6 gives 2026-12-07 at index 0, with suffix 及以前.
  for (int back = 6; back >= 0; --back) {
    const std::chrono::sys_days day = base - std::chrono::days{back};
    const std::chrono::year_month_day date{day};
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    texts.push_back(std::string("星期") + kWeekdays[std::chrono::weekday{day}.c_encoding()] + " [" +
                    digits + "]" + kDaySuffixes[6 - back]);
  }
  return texts;
}

std::optional<ViewChoice> ViewOfNode(int image, const std::string& text,
                                     const std::string& parentText) {
  // With image 1, only the all-issues node lists anything.
  if (image == kViewImage && text == kAllIssuesTitle) return ViewChoice{LibraryView::kAll, {}};
  if (image != kItemImage) return std::nullopt;
  const std::string gbk = kxw::ToGbk(text);
  if (parentText == kByDateTitle) {
    // "星期", the weekday and " [" take 8 GBK bytes before the 10 date bytes, so a shorter text
    // holds no date.
    if (gbk.size() < 18) return std::nullopt;
    const bool andBefore = gbk.find(kxw::ToGbk("及以前"), 5) != std::string::npos;
    return ViewChoice{andBefore ? LibraryView::kDayAndBefore : LibraryView::kOneDay,
                      gbk.substr(8, 10)};
  }
  if (parentText == kByRegionTitle)
    return ViewChoice{LibraryView::kRegion, kxw::FromGbk(kxw::CutGbk(gbk, 4))};
  return std::nullopt;
}

const ViewColumns& ColumnsOf(LibraryView view) {
  // Day views show name and region; the others show date and name; all end with the download
  // state.
  return view == LibraryView::kOneDay || view == LibraryView::kDayAndBefore ? kDayColumns
                                                                            : kDatedColumns;
}

std::vector<std::string> CellsOf(LibraryView view, const DownloadRecord& record) {
  if (view == LibraryView::kOneDay || view == LibraryView::kDayAndBefore)
    return {record.BookName, record.BookProtAdd, record.DownStart};
  return {record.CreateDate, record.BookName, record.DownStart};
}

}  // namespace harrowen
