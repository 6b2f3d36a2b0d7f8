// What the install step lays down for the control: HxDown.INI (PDF and JPEG links, with a
// placeholder page for each), TB.INI and mupdfurl.INI when the tree has none yet, and the
// placeholder pages under System/ (redrawn each time). Needs a QGuiApplication.
#pragma once

#include <string>

namespace fetchwell {

// The service's page-analysis and link-sharing addresses on `serviceHost` (host and port).
std::string PageAnalysisAddress(const std::string& serviceHost);
std::string LinkSharingAddress(const std::string& serviceHost);

// `serviceHost` is the host of the service's addresses in HxDown.INI: the service's
// placeholder host, which the first run's server-line choice replaces, or the host of the
// service the tree is installed for. An HxDown.INI of an earlier install keeps its settings
// and gets the addresses only where it has none. Answers an empty text, or what failed.
std::string WriteInstallFiles(const std::string& installDir, const std::string& serviceHost);

}  // namespace fetchwell
