/*
 * Holds the location rules without any widgets. LocationTextFromReply extracts the location text
 * from the service's reply, and PreselectLocation matches the line, province and city against that
 * text. CountryChanged and ProvinceChanged keep the four lists consistent when one of them
 * changes. CitiesOf supplies the cities from data.mdb through a CityLookup, and every function
 * writes its result into the LocationChoice that the caller passes in.
 */
#include "client/location/location_choice.h"

#include "common/codepage.h"
#include "common/text_ops.h"
#include "platform/db/database.h"

namespace harrowen {
namespace {

constexpr char kReplySeparator[] = "RetuAdd";
constexpr std::size_t kMaxReplyParts = 100;
constexpr std::size_t kProvinceBytes = 8;

std::string_view Trimmed(std::string_view text) {
  // Every byte up to and including the space character counts as blank, control characters among
  // them.
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string> CitiesOf(db::Connection& connection, const std::string& province) {
  std::vector<std::string> cities;
  db::Query query;
  // The LIKE pattern "广东%" selects the cities of every province whose name begins with the given
  // text.
  if (!query.Open(connection,
                  "SELECT * FROM city WHERE father IN (SELECT provinceID FROM province WHERE "
                  "province LIKE ?)",
                  {province + "%"}))
    return cities;
  for (; !query.Eof(); query.Next()) cities.push_back(query.FieldText("city"));
  return cities;
}

std::string LocationTextFromReply(std::string_view reply) {
  const std::vector<std::string> parts =
      kxw::SplitText(Trimmed(reply), kReplySeparator, kMaxReplyParts);
  // A reply with parts "aRetuAdd广东广州电信RetuAddb" splits into three parts and yields the middle one;
  // with fewer than three parts the result is empty.
  return parts.size() >= 3 ? parts[1] : std::string();
}

void PreselectLocation(LocationChoice& choice, const std::string& locationText,
                       const CityLookup& cities) {
  // The last line, 其它, is never matched from the text, and the first line in list order that
  // appears in the text wins.
  for (int line = 0; line + 1 < static_cast<int>(kLines.size()); ++line)
    if (locationText.find(kLines[line]) != std::string::npos) {
      choice.line = line;
      break;
    }
  // The text goes to GBK, is cut to 8 bytes and comes back, so only a province named in the first
  // four double-byte characters is found.
  const std::string head = kxw::FromGbk(kxw::CutGbk(kxw::ToGbk(locationText), kProvinceBytes));
  for (int province = 0; province < static_cast<int>(kProvinces.size()); ++province) {
    if (head.find(kProvinces[province]) == std::string::npos) continue;
    choice.province = province;
    choice.country = 0;
    choice.cities = cities ? cities(kProvinces[province]) : std::vector<std::string>();
    for (const std::string& city : choice.cities)
      if (!city.empty() && locationText.find(city) != std::string::npos) choice.city = city;
    break;
  }
}

void CountryChanged(LocationChoice& choice, int country) {
  choice.country = country;
  // A change of country always resets the province to the last entry, 其它.
  choice.province = static_cast<int>(kProvinces.size()) - 1;
  choice.cities.clear();
  choice.city = kOtherText;
}

void ProvinceChanged(LocationChoice& choice, int province, const CityLookup& cities) {
  choice.province = province;
  choice.country = 0;
  choice.cities = cities ? cities(kProvinces[province]) : std::vector<std::string>();
  // If the lookup returns no cities, the previously selected city text is kept.
  if (!choice.cities.empty()) choice.city = choice.cities.front();
}

std::string CleanCityText(std::string_view text) {
  std::string clean;
  for (char c : Trimmed(text))
    if (static_cast<unsigned char>(c) >= ' ' && c != 0x7F) clean += c;
  return clean;
}

}  // namespace harrowen
