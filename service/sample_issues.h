// Samples for a demonstration run of the stand-in, so that a user can try each kind of
// download from the portal: today's announced issues as document packs of readable DjVu pages
// (a masthead and text lines drawn with Qt, encoded by c44), a pictorial seeded over
// BitTorrent and a digital edition, each with its guide in the data folder's "guides/"
// folder (which the newspaper channel lists), and a data update that the login announces on
// request (login_routes.h).
//
//   <data>/issues/<key>.KXW    the pack, served as it is by the stand-in's folder
//   <data>/guides/<key>.KXG    a file download of the pack from `base`
//   <data>/seeded/<key>.KXW    the pictorial's pack, seeded from every start on
//   <data>/torrents/<key>.KXT  its torrent, made when the seed starts
//   <data>/guides/<key>.KXG    a torrent download of it
//   <data>/editions/<key>.KXH  the digital edition, with its guide in guides/
//   <data>/update/UpData.zip   the data update: the updater UpDataKXW.Exe, which notes the
//                              time it ran in default/UpDataKXW.log, and
//                              default/UpDataNote.txt
//   <data>/LongClientStart/reply.txt
//                              a login reply that shows the pop-up ad window with the
//                              stand-in's page (written when the folder has none)
//
// Called on the main thread before anything else uses Qt: it needs a QGuiApplication for its
// fonts and makes one (offscreen) when there is none.
#pragma once

#include <filesystem>
#include <string>

#include "service/http_server.h"

namespace kxw::service {

inline constexpr char kSeededFolder[] = "seeded";
inline constexpr char kTorrentFolder[] = "torrents";
inline constexpr char kEditionFolder[] = "editions";
inline constexpr char kSampleUpdater[] = "UpDataKXW.Exe";
inline constexpr char kSampleUpdateNote[] = "default/UpDataNote.txt";
// The password of the service's update archives.
inline constexpr char kUpdateArchivePassword[] = "qpmzvbxtwnoHandlers()";

// Writes the samples when the data folder's "guides/" folder holds no guide but samples of
// earlier days (a folder kept from run to run gets each day's); true when the folder already
// had guides or the samples were written. `base` is "http://host:port".
// On failure, `error` says why; no guide is written for a pack that could not be made.
bool WriteSampleIssues(const std::filesystem::path& dataFolder, const std::string& base,
                       std::string& error);

// Seeds every pack of the data folder's "seeded/" folder through the server's seed (its
// torrent in "torrents/"); for a stand-in serving samples, once it listens.
void SeedSampleIssues(HttpServer& server, const std::filesystem::path& dataFolder);

}  // namespace kxw::service
