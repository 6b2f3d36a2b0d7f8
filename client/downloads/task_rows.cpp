/*
 * Supplies the task grid's headers and turns the progress report's raw values into cell texts.
 * State numbers map to fixed words, and any number outside a table becomes 未知. Byte counts become
 * megabytes with two decimals.
 */
#include "client/downloads/task_rows.h"

#include <cstdio>
#include <cstdlib>

namespace harrowen {

// Same order as TaskColumn, index for index.
const std::array<const char*, kTaskColumns> kTaskHeaders = {
    "作品名称 ", "作品日期 ", "文件名称 ", "文件大小 ", "下载完成 ", "进度 ",
    "下载速度 ", "任务状态 ", "下载ID ",   "下载序列 ", "引导文件 "};

const char* BtStateWord(int state) {
  static const char* const kWords[] = {"已添加", "校验文件", "获取信息", "正在下载", "停止",
                                       "完成",   "完成",     "分配空间", "失败"};
  // States 5 and 6 both read 完成. For example, 9 or -1 gives 未知.
  return state >= 0 && state <= 8 ? kWords[state] : "未知";
}

const char* HttpStateWord(int state) {
  // 0: the server does not have the file, which is a failure like any other.
  static const char* const kWords[] = {"失败", "正在下载", "暂停", "停止", "失败", "完成"};
  // States 0 and 4 both read 失败, and 6 gives 未知.
  return state >= 0 && state <= 5 ? kWords[state] : "未知";
}

std::string SizeText(const std::string& bytes) {
  if (bytes.empty()) return {};
  char* end = nullptr;
  const double value = std::strtod(bytes.c_str(), &end);
  // The whole text must parse: "12x" gives empty, and so does "-1". For example, "1048576" becomes
  // 1048576/1024/1024 = "1.00M".
  if (end != bytes.c_str() + bytes.size() || value < 0) return {};  // -1: size unknown
  char text[64];
  std::snprintf(text, sizeof text, "%.2fM", value / 1024 / 1024);
  return text;
}

}  // namespace harrowen
