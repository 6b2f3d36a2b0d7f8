// Test help: answers the message boxes that programs of this user show (message_box.h), as a
// user would, from a thread of the test. Each box found is answered once, by WM_COMMAND with
// the button that the test chooses for its title.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace win::test {

class MessageBoxAnswers {
 public:
  // The id of the button to click (win::kIdOk ...) for a box of this title; 0 leaves the box.
  using Choice = std::function<std::uint64_t(const std::string& title)>;

  // Answers every box with 确定 until another choice is made.
  MessageBoxAnswers();
  ~MessageBoxAnswers();
  MessageBoxAnswers(const MessageBoxAnswers&) = delete;
  MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;

  void Choose(Choice choice);

 private:
  void AnswerShownBoxes();

  const std::string folder_;  // of the window directory
  std::mutex mutex_;
  Choice choice_;
  std::set<std::string> answered_;  // window ids
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

}  // namespace win::test
