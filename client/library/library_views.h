// The library's views: the tree file ReadTree.TXT (one node a line, its depth given by leading
// tabs, the first node the root), the seven day nodes added under the root's first child, which
// view a node stands for, and the columns each view shows. Plain logic, no widgets.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/downloads/download_records.h"

namespace harrowen {

inline constexpr char kTreeFileName[] = "ReadTree.TXT";
inline constexpr char kByDateTitle[] = "按日期查看";
inline constexpr char kAllIssuesTitle[] = "查看所有刊物";
inline constexpr char kByRegionTitle[] = "按地区查看";
inline constexpr char kLibraryQueryError[] = "检索数据出现意外!";
inline constexpr int kViewImage = 1;  // children of the root
inline constexpr int kItemImage = 2;  // deeper nodes

struct TreeLine {
  int depth = 0;
  std::string text;  // UTF-8
};

// The nodes of a tree file's text (GBK, as the tree view writes it; "\r\n" or "\n"). Blank
// lines are skipped; a line deeper than one below the line before it is taken one below.
std::vector<TreeLine> ParseTreeText(std::string_view gbk);

// The texts of the seven day nodes, six days before `today` first: "星期" + weekday + " [" +
// yyyy-mm-dd + "]" + "及以前" (oldest), "前天", "昨天", "今天" or nothing.
std::vector<std::string> DayNodeTexts(std::chrono::year_month_day today);
std::chrono::year_month_day LocalToday();

struct ViewChoice {
  LibraryView view = LibraryView::kAll;
  std::string value;  // the day or the region
  bool operator==(const ViewChoice&) const = default;
};

// The view of a node with its image, its text and its parent's text; nothing for a node that
// lists nothing. A day node takes the date at bytes 9 to 18 of its GBK text ("及以前" after its
// fifth byte: that day and before); a region node the first two characters of its text.
std::optional<ViewChoice> ViewOfNode(int image, const std::string& text,
                                     const std::string& parentText);

// The three columns of a view: headers, fixed widths of the first two and the cells of a row.
struct ViewColumns {
  const char* headers[3];
  int widths[2];
};
const ViewColumns& ColumnsOf(LibraryView view);
std::vector<std::string> CellsOf(LibraryView view, const DownloadRecord& record);

}  // namespace harrowen
