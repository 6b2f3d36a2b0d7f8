// Harrowen's main window on a real X server (Xvfb) as the installed tree runs it, logged in to
// the stand-in: the window is made once, so that it does not vanish as the portal's browsers
// come in (its X window stays the same), and the browser engine speaks Chinese.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "client/frame/tests/x_server.h"
#include "tests/e2e/client_tree.h"
#include "tests/support/process_table.h"

namespace {

namespace fs = std::filesystem;

// The X windows titled as Harrowen's main window.
std::set<std::string> MainWindowIds(const QProcessEnvironment& display) {
  QProcess search;
  search.setProcessEnvironment(display);
  search.start(QStandardPaths::findExecutable("xdotool"), {"search", "--name", "^QZVMang Reader$"});
  search.waitForFinished(60000);
  std::set<std::string> ids;
  std::istringstream lines(search.readAllStandardOutput().toStdString());
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ids.insert(line);
  return ids;
}

// The command lines of the processes below `ancestor` whose name starts with `name`.
std::vector<std::string> DescendantCommands(pid_t ancestor, const std::string& name) {
  const std::vector<kxw::test::ProcessEntry> table = kxw::test::ProcessTable();
  std::map<pid_t, pid_t> parents;
  for (const kxw::test::ProcessEntry& process : table) parents[process.pid] = process.parent;
  std::vector<std::string> commands;
  for (const kxw::test::ProcessEntry& process : table) {
    if (process.name.rfind(name, 0) != 0) continue;
    pid_t up = process.parent;
    while (up > 1 && up != ancestor) up = parents.count(up) ? parents[up] : 0;
    if (up != ancestor) continue;
    std::string command;
    for (const std::string& arg : kxw::test::CommandLineOf(process.pid)) command += arg + " ";
    // A process that has ended and is not yet reaped has no command line left.
    if (!command.empty()) commands.push_back(command);
  }
  return commands;
}

TEST(PortalWindowTest, TheMainWindowIsMadeOnceAndItsBrowsersSpeakChinese) {
  harrowen::test::XServer server;
  if (!server.Start("1366x768")) GTEST_SKIP() << "Xvfb and xdotool are not installed";
  kxw::test::ClientTree tree;
  ASSERT_NO_FATAL_FAILURE(tree.SetUp());
  tree.StartStandIn();
  const QProcessEnvironment& display = server.Environment();
  setenv("DISPLAY", display.value("DISPLAY").toUtf8().constData(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_LOGGING_RULES", "harrowen.shell.debug=true", 1);
  // On an X server Qt keeps a connection of the desktop bus (libdbus) until the end, which the
  // leak check at exit would report as Harrowen's.
  const char* sanitizer = getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0").c_str(), 1);
  const fs::path trace = tree.Trace("shell");
  tree.Processes().SetErrorOutput(trace.string(), {"harrowen.shell: "});
  const pid_t harrowen = tree.Processes().Start((tree.Root() / "Harrowen").string(), {});
  tree.Processes().SetErrorOutput({});

  // Every X window of the main window from its first show until the portal's channel page
  // has come (the browsers are in by then).
  std::set<std::string> seen;
  auto pageShown = [&] {
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("a channel page completed") != std::string::npos;
  };
  // The login, the portal's start-up and its first page take a while on a loaded machine.
  bool shown = false;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(4);
       !shown && std::chrono::steady_clock::now() < end;) {
    for (const std::string& id : MainWindowIds(display)) seen.insert(id);
    shown = pageShown();
  }
  ASSERT_TRUE(shown);
  for (const std::string& id : MainWindowIds(display)) seen.insert(id);
  EXPECT_EQ(seen.size(), 1u);

  // The engine's processes (the pages' are forked from them) run in its language.
  const std::vector<std::string> engines = DescendantCommands(harrowen, "QtWebEngineProc");
  ASSERT_FALSE(engines.empty());
  for (const std::string& command : engines)
    EXPECT_NE(command.find("--lang=zh-CN "), std::string::npos) << command;

  tree.CloseHarrowen(harrowen);
}

}  // namespace
