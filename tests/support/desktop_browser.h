// A web browser of the test's private desktop: the default application of "text/html" and of
// http and https addresses, a
// script that notes each argument it is started with, one a line, in
// `trace`. It stands for the user's browser, which opens the HTML documents and the web
// addresses that the desktop hands to it.
#pragma once

#include <filesystem>

namespace kxw::test {

void InstallDesktopWebBrowser(const std::filesystem::path& trace);

}  // namespace kxw::test
