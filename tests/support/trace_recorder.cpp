/*
 * Records one category's messages through a process-wide Qt message handler, with the category and
 * lines kept in globals guarded by one mutex, so one recorder at a time. The constructor sets the
 * category, clears the lines, turns the category on and installs the handler; the destructor puts
 * back the previous handler.
 */
#include "tests/support/trace_recorder.h"

#include <QLoggingCategory>

#include <algorithm>
#include <mutex>
#include <string>

namespace kxw::test {
namespace {

std::mutex mutex;
std::string recorded_category;
QStringList lines;
QtMessageHandler previous_handler = nullptr;

void Take(QtMsgType, const QMessageLogContext& context, const QString& text) {
  std::lock_guard lock(mutex);
  // Messages of other categories are dropped here and not passed to the previous handler.
  if (context.category && recorded_category == context.category) lines << text;
}

}  // namespace

TraceRecorder::TraceRecorder(const char* category) {
  {
    std::lock_guard lock(mutex);
    recorded_category = category;
    lines.clear();
  }
  QLoggingCategory::setFilterRules(QString::fromUtf8(category) + QStringLiteral("=true"));
  previous_handler = qInstallMessageHandler(&Take);
}

TraceRecorder::~TraceRecorder() {
  qInstallMessageHandler(previous_handler);
  // Empty rules drop the rule that turned the category on.
  QLoggingCategory::setFilterRules({});
}

bool TraceRecorder::Has(const QString& part) const { return Has(QStringList{part}); }

bool TraceRecorder::Has(const QStringList& parts) const {
  std::lock_guard lock(mutex);
  return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
    // With an empty list all_of answers true, so any recorded line matches.
    return std::all_of(parts.begin(), parts.end(),
                       [&](const QString& part) { return line.contains(part); });
  });
}

QStringList TraceRecorder::Starting(const QString& start) const {
  std::lock_guard lock(mutex);
  QStringList found;
  for (const QString& line : lines)
    if (line.startsWith(start)) found << line;
  return found;
}

}  // namespace kxw::test
