/*
 * Tests reading the portal configuration from a PicData.mdb built in a temporary folder, and the
 * pure start-up helpers that need no database. The PicData helper creates the Main, TopOpenUrl,
 * ButBmp and JPG_File tables and fills each with a chosen number of rows. Each database test hands
 * the helper's connection to ReadPortalConfig and checks the channel count, buttons, warnings, tab
 * URLs, main values and bounded timer periods. The remaining tests call PlanFirstChannel,
 * PortalStateFrom, UsidOf and LocationQuery directly.
 */
#include "client/portal/portal_config.h"

#include <gtest/gtest.h>

#include "common/codepage.h"
#include "platform/db/database.h"
#include "tests/support/test_folder.h"

namespace harrowen {
namespace {

// A PicData.mdb with `buttons` rows of ButBmp, `pictures` of JPG_File and `tabs` of
// TopOpenUrl, and ButCount `count`.
class PicData {
 public:
  // count fills Main's ButCount, while buttons, pictures and tabs are row counts, so each test can
  // make the stored count disagree with the rows.
  PicData(int count, int buttons, int pictures, int tabs) {
    // The empty file exists before Open, and the tables are then created on it.
    kxw::test::WriteFile(folder_ / "PicData.mdb", "");
    EXPECT_TRUE(connection.Open((folder_ / "PicData.mdb").string()));
    for (const char* sql :
         {"CREATE TABLE Main (PanelGGUrl, PanelGGUrl_Define, PophGGUrl, KwFind, BzPanelWidth,"
          " MyUser, MyDyzx, Help, ButCount, DefineButSN, PanelGGUrl_Timer, PophGGUrl_Timer,"
          " BmpType)",
          "CREATE TABLE TopOpenUrl (SNID, UrlLink)",
          "CREATE TABLE ButBmp (SNID, ButBmpLeftPos, ButBmpTopPos, ButBmpZC, ButBmpYD, ButBmpRX,"
          " Hint, UrlLink)",
          "CREATE TABLE JPG_File (SNID, JPG)"})
      EXPECT_TRUE(connection.Execute(sql));
    // ButCount is bound from count and DefineButSN is 1. PanelGGUrl_Timer holds the non-integer
    // 'soon' and PophGGUrl_Timer holds 90000, which MainValues relies on.
    EXPECT_TRUE(connection.Execute(
        "INSERT INTO Main VALUES ('http://h/p.htm', 'p.htm', 'http://h/poll', 'k', 'x', '', '',"
        " 'help', ?, 1, 'soon', 90000, '.bmp')",
        {std::int64_t{count}}));
    // SNIDs in falling order of insertion: the order is by SNID.
    for (int i = 0; i < tabs; ++i)
      EXPECT_TRUE(
          connection.Execute("INSERT INTO TopOpenUrl VALUES (?, ?)",
                             {std::int64_t{100 - i}, "tab" + std::to_string(tabs - 1 - i)}));
    // Button i gets SNID i*10, top 41*i and picture "n<i>". Row 2's URL joins a links page and a
    // save URL with "##", which the reader splits.
    for (int i = 0; i < buttons; ++i)
      EXPECT_TRUE(connection.Execute("INSERT INTO ButBmp VALUES (?, 1, ?, ?, 'o', 'p', ?, ?)",
                                     {std::int64_t{i * 10}, std::int64_t{41 * i},
                                      db::Blob{"n" + std::to_string(i)}, "hint" + std::to_string(i),
                                      i == 2 ? std::string("http://h/links.htm##http://h/save.asp")
                                             : "http://h/c" + std::to_string(i) + ".htm"}));
    // Picture i gets SNID i and bytes "jpg<i>", so a test can tell which row a cursor sits on.
    for (int i = 0; i < pictures; ++i)
      EXPECT_TRUE(connection.Execute("INSERT INTO JPG_File VALUES (?, ?)",
                                     {std::int64_t{i}, db::Blob{"jpg" + std::to_string(i)}}));
  }
  db::Connection connection;

 private:
  kxw::test::TempFolder folder_;
};

TEST(PortalConfig, RowsAgainstTheChannelCount) {
  struct Case {
    int count, buttons, pictures, tabs;
    int channels;
    std::vector<std::string> warnings;
    std::size_t tabUrls;
  };
  // Case two has ButCount 5 but only 3 button rows. Buttons 3 and 4 repeat row 2 and the
  // missing-rows warning is raised, and the 7 tab rows are cut to 5 URLs. In case four, 25 is
  // capped at 20 channels.
  const Case cases[] = {
      {5, 5, 5, 5, 5, {}, 5},
      {5, 3, 5, 7, 5, {kChannelRowsMissing}, 5},  // buttons 3 and 4 repeat button 2
      {5, 5, 4, 2, 5, {kStripRowsMissing}, 2},
      {25, 25, 25, 5, 20, {}, 5},  // at most 20 channels
      {3, 0, 0, 0, 3, {kChannelRowsMissing, kStripRowsMissing}, 0},
  };
  for (const Case& c : cases) {
    PicData data(c.count, c.buttons, c.pictures, c.tabs);
    const std::optional<PortalConfig> config = ReadPortalConfig(data.connection);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->channelCount, c.channels) << c.count << "/" << c.buttons;
    // When there are no button rows at all, the button list stays empty instead of being padded to
    // the channel count.
    EXPECT_EQ(config->buttons.size(), c.buttons == 0 ? 0u : static_cast<std::size_t>(c.channels));
    EXPECT_EQ(config->warnings, c.warnings) << c.count << "/" << c.buttons;
    EXPECT_EQ(config->tabUrls.size(), c.tabUrls);
    if (c.tabUrls > 0) {
      // The last tab row inserted has the lowest SNID and is named tab0, so ordering by SNID puts
      // it first.
      EXPECT_EQ(config->tabUrls[0], "tab0");
    }
    if (c.channels == 5 && c.buttons == 3) {
      EXPECT_EQ(config->buttons[4].url, "http://h/links.htm##http://h/save.asp");
      // Button 4 repeats row 2, whose top is 41*2 = 82.
      EXPECT_EQ(config->buttons[4].top, 82);
      EXPECT_EQ(config->buttons[3].pictureRow, 2u);
    }
    if (c.channels > 2 && c.buttons > 2) {
      // Row 2's URL is cut at "##": the part before it is the button's page and the part after it
      // becomes linksSaveUrl.
      EXPECT_EQ(config->buttons[2].url, "http://h/links.htm");
      EXPECT_EQ(config->linksSaveUrl, "http://h/save.asp");
    }
  }
}

TEST(PortalConfig, MainValues) {
  PicData data(3, 3, 3, 1);
  std::optional<PortalConfig> config = ReadPortalConfig(data.connection);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->panelUrl, "http://h/p.htm");
  EXPECT_EQ(config->defaultChannel, 1);
  // PanelGGUrl_Timer is 'soon', so no refresh period is set.
  EXPECT_FALSE(config->panelRefreshMs);  // not an integer: the default stays
  EXPECT_EQ(config->popupPollMs, 90000);
  // buttonPictures is a cursor: it is moved to the row a button names before that row's field is
  // read.
  ASSERT_TRUE(config->buttonPictures.MoveTo(config->buttons[0].pictureRow));
  EXPECT_EQ(config->buttonPictures.FieldBytes("ButBmpZC"), "n0");
  ASSERT_TRUE(config->stripPictures.MoveTo(1));
  EXPECT_EQ(config->stripPictures.FieldBytes("JPG"), "jpg1");
  db::Connection empty;
  // A connection that was never opened gives no configuration.
  EXPECT_FALSE(ReadPortalConfig(empty));
}

// Periods from a replaced PicData.mdb are bounded: 0 would make a timer fire without pause.
TEST(PortalConfig, TimerPeriodsAreBounded) {
  struct Case {
    std::int64_t stored;
    int used;
  };
  // 9999 is raised to the minimum while 10000 stays as it is, and 86400000 is kept while one more
  // is lowered to the maximum.
  const Case cases[] = {{0, kMinPeriodMs},       {-1, kMinPeriodMs}, {9999, kMinPeriodMs},
                        {10000, 10000},          {180000, 180000},   {86400000, 86400000},
                        {86400001, kMaxPeriodMs}};
  for (const Case& c : cases) {
    PicData data(3, 3, 3, 1);
    ASSERT_TRUE(data.connection.Execute("UPDATE Main SET PanelGGUrl_Timer=?, PophGGUrl_Timer=?",
                                        {c.stored, c.stored}));
    const std::optional<PortalConfig> config = ReadPortalConfig(data.connection);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->panelRefreshMs, c.used) << c.stored;
    EXPECT_EQ(config->popupPollMs, c.used) << c.stored;
  }
}

TEST(PortalConfig, FirstChannel) {
  struct Case {
    int firstBut, current, count, timer;
    int channel;
    bool later;
  };
  // In the third case, FirstBut 4 lies within the 6 channels and differs from the current channel
  // 0, so channel 4 opens now and a switch follows after 3000 ms.
  const Case cases[] = {
      {-1, 1, 6, 3000, 1, false},
      {1, 1, 6, 3000, 1, false},  // FirstBut equal to the default: no Timer7
      {4, 0, 6, 3000, 4, true},   // channel 4 now, channel 0 three seconds later
      {6, 1, 6, 3000, 1, false},  // no such channel
      {-3, 1, 6, 3000, 1, false},
      {-1, 7, 6, 3000, -1, false},  // the default names no channel: none opens
  };
  for (const Case& c : cases) {
    const FirstChannelPlan plan = PlanFirstChannel(c.firstBut, c.current, c.count, c.timer);
    EXPECT_EQ(plan.channel, c.channel) << c.firstBut;
    EXPECT_EQ(plan.switchLater, c.later) << c.firstBut;
    if (c.later) {
      EXPECT_EQ(plan.delayMs, c.timer);
    }
  }
}

TEST(PortalConfig, ServiceStateValues) {
  // "x" is not a number, so movePos is 0, and an empty FirstBut gives -1.
  const PortalState state = PortalStateFrom("x", "", "2500");
  EXPECT_EQ(state.movePos, 0);
  EXPECT_EQ(state.firstBut, -1);
  EXPECT_EQ(state.firstButTimer, 2500);
  // "1e3" gives 3000, not 1000.
  EXPECT_EQ(PortalStateFrom("12", "3", "1e3").firstButTimer, 3000);
  // An empty user id is replaced by "NotID" followed by the client id.
  EXPECT_EQ(UsidOf("", "ABC"), "NotIDABC");
  EXPECT_EQ(UsidOf("u1", "ABC"), "u1");
}

TEST(PortalConfig, QueryBlockValuesCannotAddKeys) {
  // Each value is percent-encoded in two-byte code-page form, and '&', '=' and the space are
  // encoded too, so a value cannot add its own key.
  EXPECT_EQ(LocationQuery("广东", "a&usid=x", "电 信"),
            "add1=%B9%E3%B6%AB&add2=a%26usid%3Dx&add3=%B5%E7%20%D0%C5");
}

}  // namespace
}  // namespace harrowen
