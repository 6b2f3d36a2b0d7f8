/*
 * Tests for win::NamedMutex: the first object of a name owns it, later objects of that name see it
 * exist, and ownership passes on by Release or by the end of the owning process. They also check
 * that sixteen creators racing on one name leave exactly one owner. A name is turned into a single
 * lock file inside the mutex folder under RuntimeDir(), and a runtime folder open to all users
 * makes creation fail.
 */
#include "platform/win/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/win/user_paths.h"

namespace {

namespace fs = std::filesystem;

TEST(NamedMutexTest, FirstCreatorOwnsItLaterOnesSeeItExist) {
  win::NamedMutex first("NewKXFInstanceMutex");
  EXPECT_EQ(first.state(), win::NamedMutex::State::kCreated);
  win::NamedMutex second("NewKXFInstanceMutex");
  EXPECT_EQ(second.state(), win::NamedMutex::State::kAlreadyExists);
  EXPECT_FALSE(second.TryAcquire());
  // A different name is independent, so it is owned at once while the first name is held.
  win::NamedMutex other("QZVReadMainFromMutex");
  EXPECT_TRUE(other.owned());

  first.Release();
  EXPECT_TRUE(second.TryAcquire());
  EXPECT_TRUE(second.owned());
}

TEST(NamedMutexTest, RacingCreatorsLeaveExactlyOneOwner) {
  constexpr int kRacers = 16;
  std::vector<std::unique_ptr<win::NamedMutex>> mutexes(kRacers);
  std::atomic<bool> go = false;
  std::vector<std::thread> racers;
  for (int i = 0; i < kRacers; ++i) {
    // Every thread spins on go and then constructs, so the sixteen creations overlap as far as the
    // scheduler allows.
    racers.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      mutexes[i] = std::make_unique<win::NamedMutex>("NewKXFInstanceMutex");
    });
  }
  go = true;
  for (auto& racer : racers) racer.join();
  int owners = 0;
  // All objects are still alive here, so no owner has given the mutex up before the count.
  for (const auto& mutex : mutexes) owners += mutex->owned() ? 1 : 0;
  EXPECT_EQ(owners, 1);
}

TEST(NamedMutexTest, EndOfTheOwningProcessFreesIt) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    win::NamedMutex mutex("NewKXFInstanceMutex");
    const char state = mutex.owned() ? 'o' : 'x';
    // The pipe reports whether the child owns the mutex before the parent checks; pause keeps the
    // child, and its hold, alive until SIGKILL.
    [[maybe_unused]] ssize_t n = write(ready[1], &state, 1);
    pause();
    _exit(0);
  }
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  EXPECT_EQ(state, 'o');
  EXPECT_EQ(win::NamedMutex("NewKXFInstanceMutex").state(), win::NamedMutex::State::kAlreadyExists);
  // SIGKILL runs no destructor in the child, so the later ownership shows the hold ends with the
  // process itself.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(win::NamedMutex("NewKXFInstanceMutex").owned());
}

TEST(NamedMutexTest, NameStaysInsideTheMutexFolder) {
  win::NamedMutex mutex("../Global\\odd/name");
  EXPECT_TRUE(mutex.owned());
  const fs::path folder = fs::path(win::RuntimeDir()) / "mutex";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  ASSERT_EQ(names.size(), 1u);
  // As the expected name shows, the slash, the backslash and the first dot each become an
  // underscore and .lock is added, so the name cannot climb out of the folder.
  EXPECT_EQ(names[0], "_._Global_odd_name.lock");
}

TEST(NamedMutexTest, RuntimeFolderOpenToOthersIsNotUsed) {
  const fs::path open = fs::path(getenv("HOME")) / "open";
  fs::create_directories(open);
  // The explicit chmod is needed because create_directories applies the umask, which can leave the
  // folder narrower than 0777.
  chmod(open.c_str(), 0777);
  setenv("KXW_RUNTIME_DIR", open.c_str(), 1);
  EXPECT_EQ(win::NamedMutex("NewKXFInstanceMutex").state(), win::NamedMutex::State::kFailed);
}

}  // namespace
