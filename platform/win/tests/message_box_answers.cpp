/*
 * A background thread polls the window directory every 20 ms and reads each .win record straight
 * from its file. For each message box not yet answered, it posts a command message carrying the
 * button id that the current choice returns for the box's title. choice_ and answered_ are shared
 * between that thread and Choose, so both are touched only under mutex_. A box whose choice is 0,
 * or whose post fails, is not marked and is tried again on the next pass.
 */
#include "platform/win/tests/message_box_answers.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/win/message_box.h"
#include "platform/win/window_directory.h"
#include "platform/win/window_protocol.h"

namespace win::test {
namespace {

// The message boxes in the directory, read from their records without connecting to the
// other windows (a stopped program's connections would pile up unanswered).
std::vector<WindowInfo> ShownBoxes(const std::string& folder) {
  std::vector<WindowInfo> boxes;
  std::error_code error;
  // An empty folder name gives an empty list before any directory is opened.
  if (folder.empty()) return boxes;
  // The error_code overload makes a missing or unreadable folder end the loop quietly instead of
  // throwing inside the answering thread.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".win") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The file name without its extension is passed as the window id; a record that does not
    // decode is skipped.
    auto window = detail::DecodeRecord(entry.path().stem().string(), bytes);
    if (window && window->className == kMessageBoxClass) boxes.push_back(std::move(*window));
  }
  return boxes;
}

}  // namespace

MessageBoxAnswers::MessageBoxAnswers()
    : folder_(WindowsFolder()), choice_([](const std::string&) { return kIdOk; }), thread_([this] {
        while (!stop_) {
          AnswerShownBoxes();
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }) {}

MessageBoxAnswers::~MessageBoxAnswers() {
  // stop_ is read once per pass, so the join can wait for one pass plus its 20 ms sleep.
  stop_ = true;
  thread_.join();
}

void MessageBoxAnswers::Choose(Choice choice) {
  std::lock_guard lock(mutex_);
  choice_ = std::move(choice);
}

void MessageBoxAnswers::AnswerShownBoxes() {
  for (const WindowInfo& window : ShownBoxes(folder_)) {
    // The lock is taken per box rather than per pass, so Choose can change the choice between two
    // boxes of one pass.
    std::lock_guard lock(mutex_);
    if (answered_.count(window.id)) continue;
    WindowMessage command;
    command.message = kMsgCommand;
    command.wParam = choice_(window.title);
    if (command.wParam != 0 && PostWindowMessage(window, command)) answered_.insert(window.id);
  }
}

}  // namespace win::test
