// Named mutexes between the processes of one user. The first process that creates a name
// owns it until it releases it or ends; a later creator learns that it already exists. The
// decision is atomic: it is an exclusive lock (flock) on "<RuntimeDir>/mutex/<name>.lock",
// which the system drops when the owning process ends in any way.
#pragma once

#include <string>
#include <string_view>

namespace win {

class NamedMutex {
 public:
  enum class State { kCreated, kAlreadyExists, kFailed };

  // Creates the mutex and takes it for this process when no other process holds it.
  explicit NamedMutex(std::string_view name);
  ~NamedMutex();  // releases it when owned
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // kCreated: this process owns it; kAlreadyExists: another process does; kFailed: the
  // runtime folder or the lock file cannot be used.
  State state() const { return state_; }
  bool owned() const { return state_ == State::kCreated; }

  // Tries once more to take a mutex that existed; true when this process now owns it.
  bool TryAcquire();

  // Gives the mutex up; the object is then spent (state kFailed).
  void Release();

 private:
  std::string path_;
  int fd_ = -1;
  State state_ = State::kFailed;
};

}  // namespace win
