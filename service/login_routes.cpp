#include "service/login_routes.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "common/text_ops.h"
#include "service/portal_routes.h"

namespace kxw::service {
namespace {

constexpr char kSeparator[] = "$$##";
// Parts of the reply by their place in the reply file (which starts at part 2).
constexpr std::size_t kDataUpdate = 0;    // part 2: the data update's address
constexpr std::size_t kStoreAccount = 2;  // part 4: non-empty stores parts 7, 8, 10, 11
constexpr std::size_t kScrollTop = 8;     // part 10
constexpr std::size_t kUserId = 9;        // part 11

// The user id that the stand-in gives a client: the same for the same client id.
std::string UserIdFor(const std::string& clientId) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : clientId) hash = (hash ^ c) * 16777619u;
  return "R" + std::to_string(10000000 + hash % 90000000);
}

// The data update announced on request, handed to the next login. It is kept in the data
// folder, so that a stand-in started again on the folder still hands it out.
class Announcement {
 public:
  explicit Announcement(std::filesystem::path file) : file_(std::move(file)) {}
  void Announce() {
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << kUpdateArchive << "\n";
  }
  // True once after Announce(), also across starts.
  bool Take() {
    std::lock_guard lock(mutex_);
    std::error_code error;
    return std::filesystem::remove(file_, error);
  }

 private:
  std::mutex mutex_;
  const std::filesystem::path file_;
};

// The reply's parts 2 to 15: the reply file's, for a client without a user id whose reply
// file stores no account the account of a new user, and an announced data update.
std::string ReplyParts(const std::filesystem::path& replyFile, const HttpRequest& request,
                       Announcement& announcement) {
  std::ifstream in(replyFile, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> parts = kxw::SplitText(line, kSeparator);
  const bool newUser = request.Query("UserID").empty() &&
                       (parts.size() <= kStoreAccount || parts[kStoreAccount].empty());
  const std::string update =
      announcement.Take() ? "http://" + request.Header("host") + "/" + kUpdateArchive : "";
  if (!newUser && update.empty()) return line;
  if (parts.size() <= kUserId) parts.resize(kUserId + 1);
  if (!update.empty()) parts[kDataUpdate] = update;
  if (newUser) {
    parts[kStoreAccount] = "1";
    parts[kScrollTop] = "0";
    parts[kUserId] = UserIdFor(request.Query("LongID"));
  }
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? kSeparator : "") + parts[i];
  return joined;
}

}  // namespace

std::string LoginReplyPage(const std::string& parts) {
  return "<html><head><title>1</title></head><body>KXWLongReturn0$$##KXWLongReturnOK$$##" + parts +
         "</body></html>";
}

void RegisterLoginRoutes(HttpServer& server, const std::filesystem::path& dataFolder) {
  const std::filesystem::path replyFile = dataFolder / kLoginReplyFile;
  auto announcement = std::make_shared<Announcement>(dataFolder / kUpdateAnnouncementFile);
  server.AddHandler(kLoginPath, [replyFile, announcement](const HttpRequest& request) {
    return HttpReply{200, LoginReplyPage(ReplyParts(replyFile, request, *announcement)),
                     "text/html; charset=GBK"};
  });
  const std::filesystem::path archive = dataFolder / kUpdateArchive;
  server.AddHandler(kUpdateRequestPath, [archive, announcement](const HttpRequest&) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(archive, error))
      return PortalPage("数据更新", "<p>现在没有可以发布的数据更新。</p>");
    announcement->Announce();
    return PortalPage("数据更新",
                      "<p id=\"announced\">数据更新已发布。下次登录时，客户端先下载并安装它，"
                      "再进入门户：请退出后重新启动Tessaly。</p>");
  });
}

}  // namespace kxw::service
