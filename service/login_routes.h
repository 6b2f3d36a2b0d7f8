// The stand-in's login: "/LongClientStart/ClientLong.asp" answers an accepted login reply, a
// page titled "1" whose body is the two reply markers followed by the reply's parts 2 to 15.
// The parts are those of the data folder's "LongClientStart/reply.txt" (one line, parts
// joined by "$$##"; all empty without the file), so that a tree's stand-in can hand out a
// data update, a user id or a pop-up ad. A client that logs in without a user id (its first
// run) is given one, unless the file's part 4 stores an account of its own; clients that
// have an id keep it. The error page, a slow answer and a refused connection are the path's
// behaviours (service_routes.h).
//
// A data update announced on request: "/portal/update.htm", a page of the portal, makes the
// next login reply (only the next) name the data folder's "update/UpData.zip" as its data
// update (part 2), when the folder has one. The announcement is kept in the data folder
// ("LongClientStart/update.txt"), so the next login after a restart of the stand-in on the
// same folder still gets it.
#pragma once

#include <filesystem>
#include <string>

#include "service/http_server.h"

namespace kxw::service {

inline constexpr char kLoginPath[] = "/LongClientStart/ClientLong.asp";
inline constexpr char kLoginReplyFile[] = "LongClientStart/reply.txt";
inline constexpr char kUpdateRequestPath[] = "/portal/update.htm";
inline constexpr char kUpdateArchive[] = "update/UpData.zip";
inline constexpr char kUpdateAnnouncementFile[] = "LongClientStart/update.txt";

// The page of an accepted reply with these parts 2 to 15 (joined by "$$##").
std::string LoginReplyPage(const std::string& parts);

void RegisterLoginRoutes(HttpServer& server, const std::filesystem::path& dataFolder);

}  // namespace kxw::service
