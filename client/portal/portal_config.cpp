/*
 * Reads the portal's settings from the picture database into a PortalConfig. It also derives small
 * values the portal uses: parsed integers, the saved state, the user id, the location query and
 * the first-channel plan. Numbers that are missing or unreadable fall back to defaults. Short row
 * counts only add warnings, and only an empty or unreadable Main table makes the read fail.
 */
#include "client/portal/portal_config.h"

#include <algorithm>
#include <charconv>

#include "common/text_ops.h"
#include "platform/db/database.h"
#include "platform/http/query_value.h"

namespace harrowen {
namespace {

// This channel's UrlLink holds two addresses joined by "##".
constexpr int kLinksChannel = 2;

std::optional<int> BoundedPeriod(std::optional<int> ms) {
  // An absent period stays absent, and a present one is clamped between kMinPeriodMs and
  // kMaxPeriodMs.
  if (!ms) return ms;
  return std::clamp(*ms, kMinPeriodMs, kMaxPeriodMs);
}

std::vector<std::string> Column(db::Connection& connection, const char* sql, const char* name) {
  std::vector<std::string> values;
  db::Query query;
  if (!query.Open(connection, sql)) return values;
  for (; !query.Eof(); query.Next()) values.push_back(query.FieldText(name));
  return values;
}

}  // namespace

std::optional<int> IntegerOf(const std::string& text) {
  // Only spaces and tabs are trimmed. "  +42 " gives 42, while "", "4x" and values outside int
  // give nothing.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const auto last = text.find_last_not_of(" \t");
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  // from_chars rejects a leading '+', so it is skipped here.
  if (*begin == '+') ++begin;
  int value = 0;
  const auto [at, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

std::optional<PortalConfig> ReadPortalConfig(db::Connection& picData) {
  PortalConfig config;
  {
    db::Query main;
    if (!main.Open(picData, "SELECT * FROM Main") || main.Eof()) return std::nullopt;
    config.panelUrl = main.FieldText("PanelGGUrl");
    config.panelLocalName = main.FieldText("PanelGGUrl_Define");
    config.pollUrl = main.FieldText("PophGGUrl");
    config.searchUrl = main.FieldText("KwFind");
    config.panelWidthText = main.FieldText("BzPanelWidth");
    config.helpUrl = main.FieldText("Help");
    config.bmpType = main.FieldText("BmpType");
    // The channel count is clamped to 0..kMaxChannels, and an unreadable count gives 0.
    config.channelCount =
        std::clamp(IntegerOf(main.FieldText("ButCount")).value_or(0), 0, kMaxChannels);
    config.defaultChannel = IntegerOf(main.FieldText("DefineButSN")).value_or(0);
    config.panelRefreshMs = BoundedPeriod(IntegerOf(main.FieldText("PanelGGUrl_Timer")));
    config.popupPollMs = BoundedPeriod(IntegerOf(main.FieldText("PophGGUrl_Timer")));
  }
  config.tabUrls = Column(picData, "SELECT * FROM TopOpenUrl ORDER BY SNID ASC", "UrlLink");
  if (config.tabUrls.size() > kTabCount) config.tabUrls.resize(kTabCount);

  // The picture query stays open inside the config, and pictureRow keeps each button's position in
  // its results.
  db::Query& rows = config.buttonPictures;
  if (rows.Open(picData, "SELECT * FROM ButBmp ORDER BY SNID ASC")) {
    for (; !rows.Eof(); rows.Next()) {
      ChannelButtonRow row;
      row.left = IntegerOf(rows.FieldText("ButBmpLeftPos")).value_or(0);
      row.top = IntegerOf(rows.FieldText("ButBmpTopPos")).value_or(0);
      row.pictureRow = config.buttons.size();
      row.hint = rows.FieldText("Hint");
      row.url = rows.FieldText("UrlLink");
      config.buttons.push_back(std::move(row));
    }
  }
  if (static_cast<int>(config.buttons.size()) < config.channelCount)
    config.warnings.push_back(kChannelRowsMissing);
  // The rows are cut to channelCount, then padded with copies of the last row. Three channels with
  // rows a and b give a, b, b plus a warning. No rows stay empty.
  config.buttons.resize(std::min<std::size_t>(config.buttons.size(), config.channelCount));
  while (!config.buttons.empty() && static_cast<int>(config.buttons.size()) < config.channelCount)
    config.buttons.push_back(config.buttons.back());
  if (static_cast<int>(config.buttons.size()) > kLinksChannel) {
    // Channel 2's address keeps the part before "##", and the part after becomes linksSaveUrl.
    const std::vector<std::string> parts = kxw::SplitText(config.buttons[kLinksChannel].url, "##");
    config.buttons[kLinksChannel].url = parts.empty() ? std::string() : parts[0];
    config.linksSaveUrl = parts.size() > 1 ? parts[1] : std::string();
  }

  config.stripPictures.Open(picData, "SELECT * FROM JPG_File ORDER BY SNID ASC");
  if (static_cast<int>(config.stripPictures.RecordCount()) < config.channelCount)
    config.warnings.push_back(kStripRowsMissing);
  return config;
}

PortalState PortalStateFrom(const std::string& movePos, const std::string& firstBut,
                            const std::string& firstButTimer) {
  PortalState state;
  // The defaults are position 0, no first button (-1) and a wait of 3000 ms.
  state.movePos = IntegerOf(movePos).value_or(0);
  state.firstBut = IntegerOf(firstBut).value_or(-1);
  state.firstButTimer = IntegerOf(firstButTimer).value_or(3000);
  return state;
}

std::string UsidOf(const std::string& idName, const std::string& clientId) {
  // An empty id name gives "NotID" followed by the client id.
  return idName.empty() ? "NotID" + clientId : idName;
}

std::string LocationQuery(const std::string& add2, const std::string& add3,
                          const std::string& add6) {
  // The values are renumbered: add2, add3 and add6 go out as add1, add2 and add3, each encoded.
  return "add1=" + http::EncodeQueryValue(add2) + "&add2=" + http::EncodeQueryValue(add3) +
         "&add3=" + http::EncodeQueryValue(add6);
}

FirstChannelPlan PlanFirstChannel(int firstBut, int currentChannel, int channelCount,
                                  int firstButTimer) {
  FirstChannelPlan plan;
  // A switch is planned only to a valid channel other than the current one. With count 6 and
  // current 1: firstBut 9 keeps channel 1, while firstBut 4 with a timer of -10 switches to 4 at
  // once.
  if (firstBut == -1 || firstBut == currentChannel || firstBut >= channelCount || firstBut < 0) {
    plan.channel = currentChannel >= 0 && currentChannel < channelCount ? currentChannel : -1;
    return plan;
  }
  plan.channel = firstBut;
  plan.switchLater = true;
  plan.delayMs = std::max(0, firstButTimer);
  return plan;
}

}  // namespace harrowen
