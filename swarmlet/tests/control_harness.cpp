/*
 * Builds the harness the control's tests share. QtApp gives the control a QCoreApplication, and
 * CreateSwarmlet registers the library and creates the control by class id. ProgressLog records
 * each RunDownInfo report and end event in arrival order, and its queries read a report's text as
 * ';'-separated entries of '#'-separated fields keyed by the first field. HostedControl::Start
 * must run before any wait or log() call, because it creates the log; End, or the destructor,
 * calls ExitP2P and then releases the control.
 */
#include "swarmlet/tests/control_harness.h"

#include <gtest/gtest.h>
#include <QTest>

#include "common/text_ops.h"

namespace swarmlet::test {

namespace {

// These live at namespace scope because QCoreApplication keeps referring to argc and argv, so they
// must outlive every QtApp.
int g_argc = 1;
char g_name[] = "swarmlet_tests";
char* g_argv[] = {g_name, nullptr};

// Returns the first entry whose first field equals `id`, else an empty vector; for "B_0#1 B#0#0
// B/s#3;H_0#?*0 B#0#0 B/s#1;" and id "H_0" it returns the five fields of the second entry.
std::vector<std::string> Fields(const std::string& text, const std::string& id) {
  for (const std::string& entry : kxw::SplitText(text, ";")) {
    auto fields = kxw::SplitText(entry, "#");
    if (!fields.empty() && fields[0] == id) return fields;
  }
  return {};
}

}  // namespace

QtApp::QtApp() : app_(std::make_unique<QCoreApplication>(g_argc, g_argv)) {}
QtApp::~QtApp() = default;

com::Object CreateSwarmlet() {
  // EXPECT rather than ASSERT, since gtest's fatal assertions need a void function; on failure the
  // empty object still goes back to the caller.
  EXPECT_EQ(com::RegisterLibrary(SWARMLET_LIBRARY), com::S_OK);
  std::string error;
  com::Object object = com::CreateInstance(swarmlet::kControlClsid, &error);
  EXPECT_TRUE(object) << error;
  return object;
}

void ProgressLog::RunDownInfo(const std::string& InfoText, std::int32_t RwCount) {
  reports.push_back({InfoText, RwCount});
}

void ProgressLog::On_DTorr_OK(const std::string& strUrl, const std::string& ToFile,
                              const std::string& strPath, const std::string& strDownTempFile,
                              const std::string& Par1, const std::string& Par2) {
  events.push_back({"On_DTorr_OK", {strUrl, ToFile, strPath, strDownTempFile, Par1, Par2}});
}

void ProgressLog::On_DTorr_Err(const std::string& strUrl, const std::string& ToFile,
                               const std::string& strPath, const std::string& strDownTempFile,
                               const std::string& Par1, const std::string& Par2) {
  events.push_back({"On_DTorr_Err", {strUrl, ToFile, strPath, strDownTempFile, Par1, Par2}});
}

void ProgressLog::On_Up_DownFileEnd(const std::string& strDownUrl,
                                    const std::string& strLocalFile) {
  events.push_back({"On_Up_DownFileEnd", {strDownUrl, strLocalFile}});
}

void ProgressLog::On_Up_DownFileError(const std::string& strStream) {
  events.push_back({"On_Up_DownFileError", {strStream}});
}

void ProgressLog::On_Up_DownFileNonentity(const std::string& strUrl) {
  events.push_back({"On_Up_DownFileNonentity", {strUrl}});
}

// With no reports this gives empty; an index past the end, such as the default SIZE_MAX, is
// clamped to the latest report.
std::vector<std::string> ProgressLog::Entry(const std::string& id, std::size_t index) const {
  if (reports.empty()) return {};
  if (index >= reports.size()) index = reports.size() - 1;
  return Fields(reports[index].text, id);
}

std::vector<std::vector<std::string>> ProgressLog::History(const std::string& id) const {
  std::vector<std::vector<std::string>> history;
  for (const auto& report : reports) {
    auto fields = Fields(report.text, id);
    if (!fields.empty()) history.push_back(std::move(fields));
  }
  return history;
}

bool ProgressLog::Left(const std::string& id) const {
  // Entry(id) with no index reads the latest report only.
  return !History(id).empty() && Entry(id).empty();
}

// Reports before the first entry of `id` are ignored; after it, one report without an entry gives
// false. Absent, present, present gives true; present, absent gives false; never present gives
// false.
bool ProgressLog::NeverLeft(const std::string& id) const {
  bool seen = false;
  for (const auto& report : reports) {
    const bool here = !Fields(report.text, id).empty();
    if (seen && !here) return false;
    seen = seen || here;
  }
  return seen;
}

HostedControl::~HostedControl() {
  // End nulls control_, so a control that has already ended, or one that never got past Start, is
  // not exited again.
  if (control_) End();
}

void HostedControl::Start(const std::string& folder, const std::string& identifier,
                          const std::string& mode) {
  object_ = CreateSwarmlet();
  control_ = com::As<_DSwarmlet>(object_.get());
  ASSERT_NE(control_, nullptr);
  // The log is advised before InitP2P so that reports sent as the engines start are kept.
  log_ = std::make_unique<ProgressLog>();
  control_->Events().Advise(log_.get());
  control_->InitP2P(folder, identifier, "", mode);
}

void HostedControl::End() {
  // ExitP2P runs while the object still holds the control; control_ only borrows from object_, so
  // it is cleared once object_ is reset.
  control_->ExitP2P("", "");
  object_.reset();
  control_ = nullptr;
}

bool HostedControl::WaitForEntry(const std::string& id,
                                 const std::function<bool(const std::vector<std::string>&)>& test,
                                 std::chrono::milliseconds limit) {
  return RunUntil(
      [&] {
        auto entry = log_->Entry(id);
        // The size check comes first so that `test` may index fields 0 to 4 of the entry.
        return entry.size() == 5 && test(entry);
      },
      limit);
}

bool HostedControl::WaitForReports(std::size_t count) {
  // The target counts from the reports already kept, so the wait is for `count` new reports after
  // the call.
  const std::size_t target = log_->reports.size() + count;
  return RunUntil([&] { return log_->reports.size() >= target; });
}

AddResult AddTask(_DSwarmlet& control, const std::string& url, const std::string& toFile,
                  const std::string& folder, const std::string& par2, const std::string& kind,
                  const std::string& torrentName, const std::string& torrentFolder,
                  const std::string& torrentState) {
  AddResult r;
  // The parameters this helper has no use for go in as empty strings; the out-values are written
  // into r, and the returned value is the task's id, such as "B_0".
  r.id = control.AddRwHttpBt(url, toFile, folder, par2, "", kind, &r.file, &r.size, &r.hash,
                             &r.comment, torrentName, torrentFolder, torrentState, "", "", "", "",
                             "", "", "", "", "");
  return r;
}

}  // namespace swarmlet::test
