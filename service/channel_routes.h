// The stand-in's portal pages and portal requests: the channel pages and the five tab pages of
// channel 0, the ad page, the pop-up poll (which keeps the latest bodies it receives) and the
// account check with its management page (the details of the account named by "uid", once checked).
// The same routes serve on every page host: a test that needs several page hosts starts several
// servers and stops or switches one of them.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/bounded_log.h"
#include "service/http_server.h"

namespace kxw::service {

// Paths of the routes.
inline constexpr char kChannelPagePrefix[] = "/portal/channel";  // + N + ".htm", N 0-9
inline constexpr char kTabPagePrefix[] = "/portal/tab";          // + N + ".htm", N 0-4
inline constexpr char kAdPagePath[] = "/portal/adpanel.htm";
inline constexpr char kPopupPollPath[] = "/portal/popup.asp";
inline constexpr char kAccountCheckPath[] = "/account/check.asp";
inline constexpr char kAccountPagePath[] = "/account/manage.htm";

inline constexpr std::size_t kMaxPollBodies = 1000;
inline constexpr std::size_t kMaxPollBytes = std::size_t{4} << 20;

// The fixed marker that opens every reply of the pop-up poll.
inline constexpr char kPollReplyMarker[] = "KXWPOPUREPLY1";

// What the portal routes share between requests; set by tests or by control requests.
struct PortalState {
  mutable std::mutex mutex;
  // The bodies the poll received, in order: the latest within kMaxPollBodies and
  // kMaxPollBytes.
  BoundedLog<std::string> pollBodies{kMaxPollBodies, kMaxPollBytes};
  // The poll's answer: by default the service's own when it has nothing to tell, its marker
  // (part 0 of every reply, agreed with the client) alone.
  std::string pollReply = kPollReplyMarker;
  std::string accountName = "reader";
  std::string accountPassword = "reading";
  // The account check's answer for the account above (r1, its user number of ten characters
  // at least, r2 and the name shown, the account's own); other accounts get "NotFindUser".
  std::string accountReply = "2011000001#_#TS2011#_#reader";
  // Host header values ("127.0.0.1:8626", "localhost:8626") whose channel and tab pages
  // answer with an error status: one server stands for several page hosts.
  std::vector<std::string> failingHosts;

  std::vector<std::string> PollBodies() const;
  void SetPollReply(std::string reply);
};

// Registers the routes; the state lives as long as the server. Channel, tab and ad pages that
// the server already has (registered before) keep their content; the channel and tab pages
// all take the page-host switch below. Control requests under
// "/__standin/": "pollbodies" (the bodies received, each ended by a line "--"),
// "pollreply?text=..." (the poll's answer) and "pagehost?host=H&mode=fail|good" (the channel
// pages asked through host H fail or answer again).
std::shared_ptr<PortalState> RegisterChannelRoutes(HttpServer& server);

}  // namespace kxw::service
