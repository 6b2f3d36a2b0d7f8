// The portal's configuration as the start-up reads it from PicData.mdb (tables Main,
// TopOpenUrl, ButBmp, JPG_File) and the service state of data.mdb (InitStart), and the values
// derived from them. Logic only; the portal (portal_start.h) presents it. Main thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace harrowen {

inline constexpr int kMaxChannels = 20;
inline constexpr int kTabCount = 5;
// The bounds of the ad panel's and the pop-up poll's periods read from Main: 0 would make a
// timer fire without pause.
inline constexpr int kMinPeriodMs = 10000;
inline constexpr int kMaxPeriodMs = 24 * 60 * 60 * 1000;

// The portal's warnings, shown as plain messages while the start-up goes on.
inline constexpr char kChannelRowsMissing[] = "警告:频道个数值和实际数据个数不相等.";
inline constexpr char kStripRowsMissing[] = "警告:频道个数值(底图)和实际数据个数不相等.";

// One channel button as ButBmp describes it.
struct ChannelButtonRow {
  int left = 0, top = 0;
  std::size_t pictureRow = 0;  // its row of PortalConfig::buttonPictures
  std::string hint;
  std::string url;  // the channel's page address
};

struct PortalConfig {
  // Main.
  std::string panelUrl, panelLocalName, pollUrl, searchUrl, panelWidthText, helpUrl, bmpType;
  int channelCount = 0;                            // ButCount, at most 20
  int defaultChannel = 0;                          // DefineButSN
  std::optional<int> panelRefreshMs, popupPollMs;  // bounded by kMinPeriodMs, kMaxPeriodMs
  // TopOpenUrl: the tab pages of channel 0 (at most five).
  std::vector<std::string> tabUrls;
  // ButBmp: one row per channel; rows missing at the end repeat the last row (none when the
  // table has no row: every button then fails).
  std::vector<ChannelButtonRow> buttons;
  // ButBmp's rows, with the buttons' pictures (ButBmpZC, ButBmpYD, ButBmpRX).
  db::Query buttonPictures;
  // JPG_File: row i holds channel i's strip picture (JPG), as many as the table has.
  db::Query stripPictures;
  // Channel 2's save address (behind "##" in its page address).
  std::string linksSaveUrl;
  // The warnings to show, in order.
  std::vector<std::string> warnings;
};

// Reads PicData.mdb; nothing when its table Main cannot be read.
std::optional<PortalConfig> ReadPortalConfig(db::Connection& picData);

// The service state's part that the portal uses.
struct PortalState {
  int movePos = 0;
  int firstBut = -1;
  int firstButTimer = 3000;
  std::string idName, add2, add3, add6;
};
PortalState PortalStateFrom(const std::string& movePos, const std::string& firstBut,
                            const std::string& firstButTimer);

// The identity sent to the service: IDName, else "NotID" + client id.
std::string UsidOf(const std::string& idName, const std::string& clientId);

// The start of the query block: "add1=" province "&add2=" city "&add3=" line, each value
// percent-encoded as GBK bytes so that no value can add or change a key.
std::string LocationQuery(const std::string& add2, const std::string& add3,
                          const std::string& add6);

// Which channel the start-up opens, and whether Timer7 switches to channel 0 later.
struct FirstChannelPlan {
  int channel = -1;          // clicked at once; -1: none (no such channel)
  bool switchLater = false;  // Timer7 armed with the delay, then channel 0
  int delayMs = 0;
};
FirstChannelPlan PlanFirstChannel(int firstBut, int currentChannel, int channelCount,
                                  int firstButTimer);

// Text as an integer (C locale, surrounding blanks allowed), or nothing.
std::optional<int> IntegerOf(const std::string& text);

}  // namespace harrowen
