/*
 * Tests creation through the class registry end to end. The regsvr program runs as a child process
 * against the test control library, then objects are created by class id and by ProgID and are
 * checked through _DTest and its events. The registry store is shared across tests, so tests that
 * need the control register it themselves rather than relying on test order.
 */
#include "platform/com/com.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/com/tests/test_control.h"
#include "platform/win/registry.h"

namespace {

// Runs REGSVR_PROGRAM in a forked child. The child exits with 127 if execv fails, and a child that
// did not exit normally answers -1.
int RunRegsvr(std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(REGSVR_PROGRAM));
    // args is taken by value, so a.data() gives writable strings that live until execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(REGSVR_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Com, CreatesRegisteredControlByClassIdAndProgId) {
  ASSERT_EQ(RunRegsvr({TEST_CONTROL_LIBRARY}), 0);
  EXPECT_TRUE(com::SameGuid(com::ClassIdOfProgId(kTestControlProgId), kTestControlClsid));

  for (const char* name : {kTestControlClsid, kTestControlProgId}) {
    std::string error;
    com::Object object = com::CreateInstance(name, &error);
    ASSERT_TRUE(object) << error;
    auto* test = com::As<_DTest>(object.get());
    ASSERT_NE(test, nullptr);
    // Non-ASCII UTF-8 text checks that Echo hands the bytes back unchanged.
    EXPECT_EQ(test->Echo("晨报"), "晨报");
  }
  // The type library and interface are recorded, as a type library browser would see them.
  EXPECT_TRUE(
      win::Registry::KeyExists(win::Hive::ClassesRoot, std::string("Interface\\") + _DTest::kIid));
}

TEST(Com, UnregisteredOrUnknownClassesAreNotCreated) {
  std::string error;
  // A well-formed but unregistered class id fails at the InprocServer32 lookup and fills the error
  // text.
  EXPECT_FALSE(com::CreateInstance("{00000000-0000-0000-0000-000000000001}", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(com::CreateInstance("NO.Such.1"));

  ASSERT_EQ(RunRegsvr({TEST_CONTROL_LIBRARY}), 0);
  // After unregistering, both the class key and the ProgID key are gone, so neither kind of lookup
  // succeeds.
  ASSERT_EQ(RunRegsvr({"-u", TEST_CONTROL_LIBRARY}), 0);
  EXPECT_FALSE(com::CreateInstance(kTestControlClsid));
  EXPECT_EQ(com::ClassIdOfProgId(kTestControlProgId), "");
}

TEST(Com, RegsvrReportsALibraryWithoutEntryPoints) {
  // A missing file makes RegisterLibrary answer -1, so regsvr counts a failure and exits nonzero.
  EXPECT_NE(RunRegsvr({"/nonexistent/library.so"}), 0);
  EXPECT_EQ(RunRegsvr({}), 2);
}

TEST(Com, EventsReachEveryAdvisedSinkUntilUnadvised) {
  // Registration here runs inside the test process, loading the library into it, rather than
  // through regsvr.
  ASSERT_EQ(com::RegisterLibrary(TEST_CONTROL_LIBRARY), com::S_OK);
  com::Object object = com::CreateInstance(kTestControlClsid);
  auto* test = com::As<_DTest>(object.get());
  ASSERT_NE(test, nullptr);

  struct Sink : _DTestEvents {
    std::vector<std::string> seen;
    void OnEcho(const std::string& text) override { seen.push_back(text); }
  } first, second;
  auto cookie1 = test->Events().Advise(&first);
  auto cookie2 = test->Events().Advise(&second);
  test->Echo("a");
  // A second Unadvise of the same cookie answers false because its entry was already erased.
  EXPECT_TRUE(test->Events().Unadvise(cookie1));
  EXPECT_FALSE(test->Events().Unadvise(cookie1));
  test->Echo("b");
  EXPECT_EQ(first.seen, std::vector<std::string>{"a"});
  // The second sink was still advised for "b", so it alone saw both events.
  EXPECT_EQ(second.seen, (std::vector<std::string>{"a", "b"}));
  test->Events().Unadvise(cookie2);
}

TEST(Com, GuidsCompareWithoutCaseOrBraces) {
  EXPECT_TRUE(com::SameGuid("{abc-DEF}", "ABC-def"));
  EXPECT_FALSE(com::SameGuid("{abc}", "{abd}"));
}

}  // namespace
