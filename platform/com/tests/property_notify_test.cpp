/*
 * Checks the call order of PropertyNotifier with sinks that append to a shared journal, and checks
 * how GuardedCall turns an exception into error information that Take hands over once.
 */
#include "platform/com/property_notify.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records what it is asked and told; refuses every edit while `refuse` is set.
struct RecordingSink : com::PropertyNotifySink {
  std::string name;
  bool refuse = false;
  // Must point at the journal before the sink is asked or told anything, since both methods write
  // through it.
  std::vector<std::string>* journal = nullptr;
  int OnRequestEdit(std::int32_t dispid) override {
    journal->push_back(name + " ask " + std::to_string(dispid));
    return refuse ? com::S_FALSE : com::S_OK;
  }
  void OnChanged(std::int32_t dispid) override {
    journal->push_back(name + " changed " + std::to_string(dispid));
  }
};

TEST(PropertyNotify, APutAsksEverySinkFirstThenTellsThemAfter) {
  std::vector<std::string> journal;
  RecordingSink a, b;
  a.name = "a", b.name = "b", a.journal = b.journal = &journal;
  com::PropertyNotifier notifier;
  notifier.Sinks().Advise(&a);
  notifier.Sinks().Advise(&b);
  int value = 0;
  EXPECT_EQ(notifier.Put(-501,
                         [&] {
                           journal.push_back("apply");
                           value = 7;
                         }),
            com::S_OK);
  EXPECT_EQ(value, 7);
  // Both sinks are asked before apply runs, and both are told after it, each pass in advising
  // order.
  EXPECT_EQ(journal, (std::vector<std::string>{"a ask -501", "b ask -501", "apply",
                                               "a changed -501", "b changed -501"}));
}

TEST(PropertyNotify, ARefusedPutChangesNothingAndTellsNoOne) {
  std::vector<std::string> journal;
  RecordingSink a, b;
  a.name = "a", b.name = "b", a.journal = b.journal = &journal;
  // Only the first sink refuses, so the journal must show that b is never asked and nobody is
  // told.
  a.refuse = true;
  com::PropertyNotifier notifier;
  notifier.Sinks().Advise(&a);
  notifier.Sinks().Advise(&b);
  int value = 0;
  EXPECT_EQ(notifier.Put(5, [&] { value = 7; }), com::S_FALSE);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"a ask 5"}));
}

TEST(PropertyNotify, WithoutSinksAPutSimplyApplies) {
  com::PropertyNotifier notifier;
  bool applied = false;
  EXPECT_EQ(notifier.Put(1, [&] { applied = true; }), com::S_OK);
  EXPECT_TRUE(applied);
}

TEST(PropertyNotify, AnExceptionInsideAMemberBecomesAnErrorWithItsMessage) {
  com::ErrorInfoHolder errors;
  // A fresh holder has nothing to take.
  EXPECT_FALSE(errors.Take());
  int result = com::GuardedCall(errors, "{C}", "{I}",
                                []() -> int { throw std::runtime_error("无效的属性值"); });
  EXPECT_EQ(result, com::E_FAIL);
  auto info = errors.Take();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "无效的属性值");
  EXPECT_EQ(info->source, "{C}");
  EXPECT_EQ(info->iid, "{I}");
  // Take clears the holder, so a second Take finds nothing.
  EXPECT_FALSE(errors.Take());
  EXPECT_EQ(com::GuardedCall(errors, "{C}", "{I}", [] { return com::S_OK; }), com::S_OK);
  // A body that returns normally leaves no error information behind.
  EXPECT_FALSE(errors.Take());
}

}  // namespace
