// The login reply: the page that a login host answers, read as the browser shows it (its
// title and the text of its body), the accept test, and what an accepted reply asks of the
// client. Reply values are outside input: addresses must be http or https, the pop-up's
// delay and size are bounded, and a value with a line break never reaches an ini file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harrowen {

// The two fixed markers that open an accepted reply (parts 0 and 1).
inline constexpr char kReplyMarker0[] = "KXWLongReturn0";   // 14 characters
inline constexpr char kReplyMarker1[] = "KXWLongReturnOK";  // 15 characters
inline constexpr char kReplySeparator[] = "$$##";
// The browser's own error page holds this text.
inline constexpr char kBrowserErrorText[] = "请尝试以下操作";

struct LoginPage {
  std::string title;     // trimmed
  std::string bodyText;  // the body without its tags, entities decoded
};
// Reads an HTML page (UTF-8) as the browser would show it.
LoginPage ReadLoginPage(std::string_view html);

// An integer as the login reads it: optional sign and digits only, within int; else `fallback`.
int IntegerOr(std::string_view text, int fallback);

enum class LoginVerdict {
  kNextHost,  // the error page, or a title that is not an integer: the next host is asked
  kApply,     // both markers: the reply's values are applied
  kPortal,    // an integer title without the markers: the portal starts, nothing applied
};
// The verdict, and the reply's parts (at least 16, the missing ones empty).
LoginVerdict JudgeLoginPage(const LoginPage& page, std::vector<std::string>* parts);

// The pop-up ad that an accepted reply asks for.
struct PopupAd {
  std::string url;
  int width = 800;
  int height = 600;
  int delayMs = 0;
};
// The pop-up's ini file in the install folder: the reply's address goes into it ("TimeUrl" of
// "MAIN") and the pop-up's control is started on it.
inline constexpr char kPopupAdConfigFile[] = "PopuGGConfig.ini";
inline constexpr int kMaxPopupDelaySeconds = 86400;
inline constexpr int kMinPopupSide = 100;
inline constexpr int kMaxPopupSide = 4096;

// What an accepted reply asks (parts by their number, at least 16).
struct LoginReplyPlan {
  std::vector<std::pair<std::string, std::string>> accountValues;  // Add4, Add5, MovePos, IDName
  std::vector<std::pair<std::string, std::string>> firstChannel;   // FirstBut, FirstButTimer
  std::optional<PopupAd> popup;
  std::string dataUpdateUrl;     // empty: none
  std::string programUpdateUrl;  // empty: none
};
LoginReplyPlan PlanLoginReply(const std::vector<std::string>& parts);

}  // namespace harrowen
