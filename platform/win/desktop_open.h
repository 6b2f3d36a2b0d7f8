// Handing a file, a folder or a web address to the desktop, as a user's click on it would: the
// desktop's openers are tried in turn, the next when one fails, so that a desktop that one of
// them does not understand still opens what it can. A web browser that the desktop knows only
// as its choice of browser (Debian's x-www-browser or $BROWSER, whose desktop entry may name
// "text/html" but no web address) is reached by the later openers when GLib's fails.
//
// Main thread; needs an event loop: the openers' answers come back through it.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QObject;

namespace win {

enum class DesktopTarget {
  kFile,        // a file or a folder: the default application of its type
  kWebAddress,  // a web address: the user's web browser
};

// The commands (program and arguments, the target last) that the desktop offers for `target`,
// in the order they are tried: GLib's opener, the portable one (which also asks $BROWSER and
// x-www-browser on a desktop it does not name) and, for a web address, the system's choice of
// browser. Only those found in PATH.
std::vector<std::vector<std::string>> DesktopOpeners(const std::string& target, DesktopTarget kind);

// Tries the openers of `target` one after the other until one opens it; `done` then gets true,
// or false when none did (also when there is none). Returns at once. `done` is not called once
// `context` (not null) is gone.
void OpenOnDesktop(const std::string& target, DesktopTarget kind, QObject* context,
                   std::function<void(bool opened)> done);

}  // namespace win
