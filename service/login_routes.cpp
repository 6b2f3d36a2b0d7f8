#include "service/login_routes.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "common/text_ops.h"

namespace kxw::service {
namespace {

constexpr char kSeparator[] = "$$##";
// Parts of the reply by their place in the reply file (which starts at part 2).
constexpr std::size_t kStoreAccount = 2;  // part 4: non-empty stores parts 7, 8, 10, 11
constexpr std::size_t kScrollTop = 8;     // part 10
constexpr std::size_t kUserId = 9;        // part 11

// The user id that the stand-in gives a client: the same for the same client id.
std::string UserIdFor(const std::string& clientId) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : clientId) hash = (hash ^ c) * 16777619u;
  return "R" + std::to_string(10000000 + hash % 90000000);
}

// The reply's parts 2 to 15: the reply file's, and for a client without a user id whose
// reply file stores no account, the account of a new user.
std::string ReplyParts(const std::filesystem::path& replyFile, const HttpRequest& request) {
  std::ifstream in(replyFile, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> parts = kxw::SplitText(line, kSeparator);
  if (!request.Query("UserID").empty() ||
      (parts.size() > kStoreAccount && !parts[kStoreAccount].empty()))
    return line;
  if (parts.size() <= kUserId) parts.resize(kUserId + 1);
  parts[kStoreAccount] = "1";
  parts[kScrollTop] = "0";
  parts[kUserId] = UserIdFor(request.Query("LongID"));
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? kSeparator : "") + parts[i];
  return joined;
}

}  // namespace

std::string LoginReplyPage(const std::string& parts) {
  return "<html><head><title>1</title></head><body>KXWLongReturn0$$##KXWLongReturnOK$$##" +
         parts + "</body></html>";
}

void RegisterLoginRoutes(HttpServer& server, const std::filesystem::path& dataFolder) {
  const std::filesystem::path replyFile = dataFolder / kLoginReplyFile;
  server.AddHandler(kLoginPath, [replyFile](const HttpRequest& request) {
    return HttpReply{200, LoginReplyPage(ReplyParts(replyFile, request)), "text/html; charset=GBK"};
  });
}

}  // namespace kxw::service
