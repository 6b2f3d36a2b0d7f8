// What the stand-in answers for the client's fetched files: torrents with a seed on
// 127.0.0.1 and the tracker that names it. Digital-edition files (".KXH") and update
// archives are plain files of the data folder, served with Range like every other file.
//
//   GET /announce                         the tracker: names the stand-in's seed
//   GET /__standin/seed?file=/a/b.pdf&torrent=/a/b.KXT[&comment=TEXT][&piece=BYTES]
//                                         makes a torrent of the data folder's file (tracker:
//                                         this stand-in; pieces of the size a publisher's
//                                         tool would choose for the file unless `piece`
//                                         names a power of two from 16 KiB to 16 MiB), writes
//                                         it at `torrent` in the data folder and seeds the
//                                         file; answers its info hash
//   GET /__standin/seedlimit?bps=N        the seed sends at most N bytes a second (0: no
//                                         limit), so that a test can stop a download midway
//
// The seed's session starts with the first seed request, listens on 127.0.0.1 only and
// discovers nothing (no DHT, local peer discovery, UPnP or NAT-PMP).
#pragma once

#include <filesystem>

#include "service/http_server.h"

namespace kxw::service {

inline constexpr char kAnnouncePath[] = "/announce";

void RegisterFetchRoutes(HttpServer& server, const std::filesystem::path& dataFolder);

}  // namespace kxw::service
