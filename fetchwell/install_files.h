// What the install step lays down for the control: HxDown.INI (PDF and JPEG links, with a
// placeholder page for each), TB.INI and mupdfurl.INI when the tree has none yet, and the
// placeholder pages under System/ (redrawn each time). Needs a QGuiApplication.
#pragma once

#include <string>

namespace fetchwell {

// Answers an empty text, or what failed.
std::string WriteInstallFiles(const std::string& installDir);

}  // namespace fetchwell
