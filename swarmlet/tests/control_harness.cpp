#include "swarmlet/tests/control_harness.h"

#include <QTest>
#include <gtest/gtest.h>

#include "common/text_ops.h"

namespace swarmlet::test {

namespace {

int g_argc = 1;
char g_name[] = "swarmlet_tests";
char* g_argv[] = {g_name, nullptr};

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

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    QTest::qWait(50);
  }
  return true;
}

com::Object CreateSwarmlet() {
  EXPECT_EQ(com::RegisterLibrary(SWARMLET_LIBRARY), com::S_OK);
  std::string error;
  com::Object object = com::CreateInstance(swarmlet::kControlClsid, &error);
  EXPECT_TRUE(object) << error;
  return object;
}

void ProgressLog::RunDownInfo(const std::string& InfoText, std::int32_t RwCount) {
  reports.push_back({InfoText, RwCount});
}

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

HostedControl::~HostedControl() {
  if (control_) End();
}

void HostedControl::Start(const std::string& folder, const std::string& identifier,
                          const std::string& mode) {
  object_ = CreateSwarmlet();
  control_ = com::As<_DSwarmlet>(object_.get());
  ASSERT_NE(control_, nullptr);
  log_ = std::make_unique<ProgressLog>();
  control_->Events().Advise(log_.get());
  control_->InitP2P(folder, identifier, "", mode);
}

void HostedControl::End() {
  control_->ExitP2P("", "");
  object_.reset();
  control_ = nullptr;
}

bool HostedControl::WaitForEntry(
    const std::string& id, const std::function<bool(const std::vector<std::string>&)>& test) {
  return RunUntil([&] {
    auto entry = log_->Entry(id);
    return entry.size() == 5 && test(entry);
  });
}

AddResult AddTask(_DSwarmlet& control, const std::string& url, const std::string& toFile,
                  const std::string& folder, const std::string& par2, const std::string& kind,
                  const std::string& torrentName, const std::string& torrentFolder,
                  const std::string& torrentState) {
  AddResult r;
  r.id = control.AddRwHttpBt(url, toFile, folder, par2, "", kind, &r.file, &r.size, &r.hash,
                             &r.comment, torrentName, torrentFolder, torrentState, "", "", "",
                             "", "", "", "", "", "");
  return r;
}

}  // namespace swarmlet::test
