/*
 * Tests the location helpers: reading the location text out of a server reply, preselecting
 * country, province, line and city from that text, keeping the lists in step when the country or
 * province changes, and cleaning city text. Cities supplies a fixed city list for two provinces to
 * the functions that take a lookup.
 */
#include "client/location/location_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace harrowen {
namespace {

// Any province other than the two listed gets an empty city list.
std::vector<std::string> Cities(const std::string& province) {
  static const std::map<std::string, std::vector<std::string>> kCities = {
      {"内蒙古", {"呼和浩特", "包头"}}, {"广东", {"广州", "深圳", "珠海"}}};
  const auto found = kCities.find(province);
  return found == kCities.end() ? std::vector<std::string>() : found->second;
}

TEST(LocationChoice, TextOfReply) {
  struct Case {
    const char* reply;
    const char* text;
  };
  const Case cases[] = {
      {"RetuAdd广东省广州市 电信RetuAdd", "广东省广州市 电信"},
      {"  \r\nxRetuAdd内蒙古包头RetuAddyRetuAdd\r\n", "内蒙古包头"},
      {"RetuAdd广东省广州市", ""},  // one separator only
      {"", ""},
      {"<html>error</html>", ""},
  };
  // The text is what lies between the first and second RetuAdd. With fewer than two markers the
  // result is empty, whatever else the reply holds.
  for (const Case& c : cases) EXPECT_EQ(LocationTextFromReply(c.reply), c.text) << c.reply;
}

TEST(LocationChoice, Preselection) {
  struct Case {
    const char* text;
    int country, province, line;
    const char* city;
  };
  const Case cases[] = {
      {"内蒙古包头市 联通", 0, 4, 4, "包头"},
      {"广东省广州市深圳 电信", 0, 18, 1, "深圳"},  // the last city in the database's order
      {"中国 广东 移动", 6, 34, 5, "其它"},         // the province past the first 8 bytes
      {"美国 网通电信", 6, 34, 0, "其它"},          // the first line named
      {"其它", 0, 34, 8, "其它"},
      {"", 6, 34, 8, "其它"},
  };
  for (const Case& c : cases) {
    LocationChoice choice;
    PreselectLocation(choice, c.text, Cities);
    EXPECT_EQ(choice.country, c.country) << c.text;
    EXPECT_EQ(choice.province, c.province) << c.text;
    EXPECT_EQ(choice.line, c.line) << c.text;
    EXPECT_EQ(choice.city, c.city) << c.text;
  }
}

// Choosing province 18 fills the city list from the lookup and selects its first city. Choosing
// country 1 then resets the province to 其它, empties the cities and sets the city to 其它.
TEST(LocationChoice, ListsFollowEachOther) {
  LocationChoice choice;
  ProvinceChanged(choice, 18, Cities);
  EXPECT_EQ(choice.country, 0);
  EXPECT_EQ(choice.cities.size(), 3u);
  EXPECT_EQ(choice.city, "广州");
  CountryChanged(choice, 1);
  EXPECT_EQ(choice.CountryText(), "美国");
  EXPECT_EQ(choice.ProvinceText(), "其它");
  EXPECT_TRUE(choice.cities.empty());
  EXPECT_EQ(choice.city, "其它");
}

TEST(LocationChoice, CityTextCleaned) {
  // Spaces, tabs, CR and LF are removed inside the text as well as at its ends.
  EXPECT_EQ(CleanCityText(" 广州\r\n"), "广州");
  EXPECT_EQ(CleanCityText("a\nb\tc"), "abc");
  EXPECT_EQ(CleanCityText("  "), "");
}

}  // namespace
}  // namespace harrowen
