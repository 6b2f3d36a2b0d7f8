/*
 * Tests the login reply's three stages on fixed inputs. ReadLoginPage turns the server's HTML into
 * a title and a body text as a browser shows them. JudgeLoginPage picks from those whether to
 * apply the reply, try the next host or show the portal, and splits an applied body into parts.
 * PlanLoginReply turns the 16 parts into the values to store, the pop-up and the update addresses.
 * Each test walks a table and names the failing case.
 */
#include "client/login/login_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using harrowen::LoginVerdict;

// Builds a 16-part reply as JudgeLoginPage leaves it. Parts 0 and 1 hold the two markers, and
// every other part stays empty unless `given` sets it by index, so each case states only the parts
// it varies.
std::vector<std::string> Parts(std::vector<std::pair<int, std::string>> given) {
  std::vector<std::string> parts(16);
  parts[0] = harrowen::kReplyMarker0;
  parts[1] = harrowen::kReplyMarker1;
  for (auto& [index, text] : given) parts[index] = text;
  return parts;
}

TEST(LoginReplyTest, PageReadsAsTheBrowserShowsIt) {
  const harrowen::LoginPage page = harrowen::ReadLoginPage(
      "<HTML><head><Title> 12 </TITLE><script>var a='$$##';</script></head>"
      "<BODY class=x>\r\n a&amp;b$$##<b>c</b>&#24191;&#x4E1C;$$##&lt;d&gt;<br></body></html>");
  EXPECT_EQ(page.title, "12");
  // Entities are decoded, including decimal and hex character references, and tags are dropped.
  // The title is trimmed, the head's script is not body text, and <br> becomes "\r\n".
  EXPECT_EQ(page.bodyText, "\r\n a&b$$##c广东$$##<d>\r\n");
}

TEST(LoginReplyTest, BrokenTagsReadAsNoTags) {
  const struct {
    const char* html;
    const char* bodyText;
  } cases[] = {
      {"<>", ""}, {"a<>b", "ab"}, {"</>", ""}, {"a<", "a"}, {"<title></title><", ""},
  };
  // An empty tag, or one that never closes, is dropped rather than shown, so "a<" leaves just "a".
  for (const auto& c : cases)
    EXPECT_EQ(harrowen::ReadLoginPage(c.html).bodyText, c.bodyText) << c.html;
}

TEST(LoginReplyTest, AcceptTest) {
  // The body of an applied reply: each marker followed by the "$$##" separator, then the data
  // update address that ends up in part 2.
  const std::string marked = std::string(harrowen::kReplyMarker0) + "$$##" +
                             harrowen::kReplyMarker1 + "$$##" + "http://u/d.zip";
  struct Case {
    const char* name;
    std::string title, body;
    LoginVerdict verdict;
  } cases[] = {
      {"browser error page", "12", "无法显示网页 请尝试以下操作: ...", LoginVerdict::kNextHost},
      {"title not an integer", "登录", marked, LoginVerdict::kNextHost},
      {"title is the fallback", "-1453", marked, LoginVerdict::kNextHost},
      {"empty title", "", marked, LoginVerdict::kNextHost},
      {"markers", "12", "  " + marked + "  ", LoginVerdict::kApply},
      {"negative title", "-7", marked, LoginVerdict::kApply},
      {"no markers", "3", "KXWLongReturn0$$##other", LoginVerdict::kPortal},
      {"marker with a blank", "3", marked.substr(0, 14) + " $$##" + marked.substr(18),
       LoginVerdict::kPortal},
  };
  for (const Case& c : cases) {
    std::vector<std::string> parts;
    // In these cases a title that is not an integer, an empty title or the fallback title -1453
    // sends the client to the next host even when the markers are there. A negative title still
    // applies, and a body whose markers are not intact falls back to the portal.
    EXPECT_EQ(harrowen::JudgeLoginPage({c.title, c.body}, &parts), c.verdict) << c.name;
    // Only an applied reply is checked for its parts: 16 of them, the address in part 2 and empty
    // padding at the end.
    if (c.verdict == LoginVerdict::kApply) {
      ASSERT_EQ(parts.size(), 16u);
      EXPECT_EQ(parts[2], "http://u/d.zip");
      EXPECT_EQ(parts[15], "");
    }
  }
}

// The plan in one line: what is stored, the pop-up and the updates.
std::string Summary(const harrowen::LoginReplyPlan& plan) {
  // Each field is written as column=value followed by a blank, in a fixed order, so an empty plan
  // gives "" and whole strings can be compared.
  std::string text;
  for (const auto& [column, value] : plan.accountValues) text += column + "=" + value + " ";
  for (const auto& [column, value] : plan.firstChannel) text += column + "=" + value + " ";
  if (plan.popup)
    text += "popup " + std::to_string(plan.popup->width) + "x" +
            std::to_string(plan.popup->height) + " after " + std::to_string(plan.popup->delayMs) +
            " ";
  if (!plan.dataUpdateUrl.empty()) text += "data " + plan.dataUpdateUrl + " ";
  if (!plan.programUpdateUrl.empty()) text += "program " + plan.programUpdateUrl + " ";
  return text;
}

TEST(LoginReplyTest, ApplyingTheReply) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    std::string plan;
  } cases[] = {
      {"empty parts change nothing", Parts({}), ""},
      {"part 4 stores the account values", Parts({{4, "1"}, {7, "a4"}, {11, "U1"}}),
       "Add4=a4 Add5= MovePos= IDName=U1 "},
      {"part 12 of -1 stores no first channel", Parts({{12, "-1"}, {13, "5"}}), ""},
      {"part 12 of 0", Parts({{12, "0"}, {13, "5000"}}), "FirstBut=0 FirstButTimer=5000 "},
      {"part 12 not a number", Parts({{12, "x"}}), ""},
      {"part 14 of 0: no pop-up", Parts({{14, "0"}, {15, "http://h/p?640&480&"}}), ""},
      {"three size fields", Parts({{14, "5"}, {15, "http://h/p?640&480&"}}),
       "popup 640x480 after 5000 "},
      {"two size fields", Parts({{14, "5"}, {15, "http://h/p?640&480"}}),
       "popup 800x600 after 5000 "},
      {"sizes that are not numbers", Parts({{14, "1"}, {15, "http://h/p?a&b&c"}}),
       "popup 800x600 after 1000 "},
      {"sizes out of bounds", Parts({{14, "1"}, {15, "http://h/p?99999&-5&"}}),
       "popup 800x600 after 1000 "},
      {"delay bounded", Parts({{14, "2147483647"}, {15, "https://h/p"}}),
       "popup 800x600 after 86400000 "},
      {"delay past int", Parts({{14, "99999999999"}, {15, "https://h/p"}}), ""},
      {"pop-up not on the web", Parts({{14, "5"}, {15, "file:///etc/passwd"}}), ""},
      {"pop-up with a line break", Parts({{14, "5"}, {15, "http://h/p\r\n[MAIN]"}}), ""},
      {"updates on the web", Parts({{2, "http://u/d.zip"}, {3, "https://u/p.zip"}}),
       "data http://u/d.zip program https://u/p.zip "},
      {"updates elsewhere", Parts({{2, "ftp://u/d.zip"}, {3, "/tmp/p.zip"}}), ""},
  };
  // The cases trace the rules. Part 4 of "1" stores part 7 as Add4 and part 11 as IDName. Part 12
  // other than -1 stores the first channel, with part 13 as its timer. Part 14 is the delay in
  // seconds (5 gives 5000 ms), capped at 86400000 ms and dropped past int. Part 15 gives the size
  // only with three fields after '?' that are in range; otherwise 800x600. Pop-ups and updates
  // need an http or https address.
  for (const Case& c : cases)
    EXPECT_EQ(Summary(harrowen::PlanLoginReply(c.parts)), c.plan) << c.name;
}

}  // namespace
