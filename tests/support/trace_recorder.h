// Records the messages of one developer trace category while it lives (library
// kxw_test_trace). The category is turned on for that time; messages may come from any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace kxw::test {

class TraceRecorder {
 public:
  explicit TraceRecorder(const char* category);  // one recorder at a time
  ~TraceRecorder();
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  // Whether a message recorded so far contains `part`; with several parts, whether one message
  // contains every one of them.
  bool Has(const QString& part) const;
  bool Has(const QStringList& parts) const;
  // The messages recorded so far that start with `start`.
  QStringList Starting(const QString& start) const;
};

}  // namespace kxw::test
