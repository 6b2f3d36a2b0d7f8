// The location the user confirms on the first run: country, province, city and network line,
// the preselection from the service's location text and the rules that tie the four lists
// together. Logic only; the dialog (location_dialog.h) presents it. Main thread.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Connection;
}

namespace harrowen {

// The lists, index = position. The province order is the server-line tables' order.
inline constexpr std::array<const char*, 7> kCountries = {
    "中国", "美国", "加拿大", "澳大利亚", "俄罗斯", "阿尔及利亚", "其它"};
inline constexpr std::array<const char*, 35> kProvinces = {
    "北京", "天津", "河北", "山西", "内蒙古", "辽宁", "吉林", "黑龙江", "上海",
    "江苏", "浙江", "安徽", "福建", "江西",   "山东", "河南", "湖北",   "湖南",
    "广东", "广西", "海南", "重庆", "四川",   "贵州", "云南", "西藏",   "陕西",
    "甘肃", "青海", "宁夏", "新疆", "台湾",   "香港", "澳门", "其它"};
inline constexpr std::array<const char*, 9> kLines = {"网通", "电信", "铁通",   "长宽", "联通",
                                                      "移动", "广电", "教育网", "其它"};
inline constexpr char kOtherText[] = "其它";

// The cities of a province (its name as listed), in the database's order.
using CityLookup = std::function<std::vector<std::string>(const std::string& province)>;
// The lookup over data.mdb's tables province and city.
std::vector<std::string> CitiesOf(db::Connection& connection, const std::string& province);

struct LocationChoice {
  int country = static_cast<int>(kCountries.size()) - 1;
  int province = static_cast<int>(kProvinces.size()) - 1;
  std::vector<std::string> cities;
  std::string city = kOtherText;
  int line = static_cast<int>(kLines.size()) - 1;

  std::string CountryText() const { return kCountries[country]; }
  std::string ProvinceText() const { return kProvinces[province]; }
  std::string LineText() const { return kLines[line]; }
};

// The location text of the service's reply (UTF-8): trimmed and split at "RetuAdd"; the part
// between the first and the second separator, or empty when there are fewer than two.
std::string LocationTextFromReply(std::string_view reply);

// Preselects the line named in the text, and the province named in its first 8 bytes (as GBK)
// with country 中国, its cities, and the last of them named in the text.
void PreselectLocation(LocationChoice& choice, const std::string& locationText,
                       const CityLookup& cities);
// The country changed: province 其它, no cities, city "其它".
void CountryChanged(LocationChoice& choice, int country);
// The province changed: country 中国, its cities, the first of them selected.
void ProvinceChanged(LocationChoice& choice, int province, const CityLookup& cities);

// The city text as stored: trimmed, with no control characters.
std::string CleanCityText(std::string_view text);

}  // namespace harrowen
