#include "tests/support/run_until.h"

#include <QTest>

namespace kxw::test {

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    QTest::qWait(20);
  }
  return true;
}

}  // namespace kxw::test
