// The client's part of the install step: its two databases, created and seeded when the tree
// has none (the program itself never creates or alters a table), the service settings that
// point the tree at a service, and the guide files' type.
#pragma once

#include <string>

namespace install {

// Creates "<root>/data.mdb" (InitStart with its one row, DownName, province, city) when it is
// missing; the empty string, else the error.
std::string CreateDataDb(const std::string& file);
// Creates "<root>/PicData.mdb" (Main, TopOpenUrl, ButBmp, JPG_File with the channels'
// pictures) when it is missing; needs a Qt GUI application for the pictures.
std::string CreatePicDataDb(const std::string& file);

// TB.INI naming the downloads' folders (state files, engines, guide copies, the ad
// configuration, the web page downloads) when it is missing, and those folders.
std::string PrepareDownloadFolders(const std::string& root);
// The portal's local pages in default/ (the ad panel's and the first run's) when missing.
std::string PreparePortalPages(const std::string& root);
// Points the tree at a service ("http://host:port"): its service settings name it for every
// built-in address (BitTorrent bases, login hosts 2 to 5, the location request, the home
// page), data.mdb's
// first login host is it, and so are the account addresses. The empty string, else the error.
std::string PointTreeAtService(const std::string& root, const std::string& serviceUrl);
// "<root>/default/longurl.dat", the account addresses (registration, account check,
// management, forgotten password) of the service at `base` ("http://host[:port]"); written
// over an existing file. The empty string, else the error.
std::string WriteAccountAddresses(const std::string& root, const std::string& base);
// "<root>/ReadTree.TXT", the library's tree of views. The empty string, else the error.
std::string WriteLibraryTree(const std::string& root);
// Everything above for the tree and its shipped files (shipped_files.h), the account
// addresses on the placeholder page host (which the first run's server line replaces) when
// the tree has none, plus: when the environment names a service (KXW_SERVICE_URL=
// "http://host:port", such as the local stand-in), the tree's service settings name it for
// every built-in address; the ".KXG" type, and ".KXH" (digital editions) as an HTML document.
// The empty string, else the error.
std::string PrepareClient(const std::string& root);

}  // namespace install
