// Messages of code without widgets (win::MessageView), answered by the test without a screen.
// Header only.
#pragma once

#include <functional>

#include "platform/win/message.h"

namespace kxw::test {

class TestMessages : public win::MessageView {
 public:
  // Gets each message and answers it; without it every message is answered with kOk.
  std::function<win::MessageAnswer(const win::Message&)> answer;

  win::MessageAnswer ShowMessage(const win::Message& message) override {
    return answer ? answer(message) : win::MessageAnswer::kOk;
  }
};

}  // namespace kxw::test
