// What the stand-in control shows of the texts its hosts hand it, in words: the issue of a
// panel's query, the clip's description and the reading settings. No text of the protocol
// itself ever reaches the panel.
#pragma once

#include <optional>
#include <string>

namespace adctl {

// The issue that a query "BN=<name>&BD=<date>&BI=<id>" names. The pack writer's no-value
// marker "NotFind" and the host markers of the client's own panels count as no value.
struct IssueNames {
  std::string name;
  std::string date;
  std::string id;
};
IssueNames ParseIssueQuery(const std::string& query);

// A panel page with "%BN%", "%BD%" and "%BI%" replaced by the issue's names (escaped for
// HTML when `html`).
std::string FillIssuePlaceholders(const std::string& page, const IssueNames& issue, bool html);

// A clip's description "BN##BD##BD##spread##zoom##BDBN第n版##" in words, as
// "<name> <date> 第<n>版"; empty when the text is not a description.
std::string DescribeClip(const std::string& description);

// The reading-state text of the settings panel, "name##zoom##gamma##contrast##brightness".
struct ReadingSettings {
  std::string name;  // the reader's publication name, as it came
  int zoom = 0;
  double gamma = 1.0;
  int contrast = 0;
  int brightness = 0;
};
std::optional<ReadingSettings> ParseReadingState(const std::string& text);

// The publication's name as shown: "（未命名刊物）" when it has none (or a no-value marker).
std::string ShownPublicationName(const std::string& name);

}  // namespace adctl
