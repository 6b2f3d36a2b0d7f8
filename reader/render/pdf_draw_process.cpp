/*
 * Runs the PDF drawing program for one thread and exchanges one request and reply with it at a
 * time. Start spawns the program on demand with a socket and a memory file as its fixed
 * descriptors. Exchange sends a request, and Watch waits for the reply while checking the stop
 * function, the program's processor time, its resident memory and plain time, killing the program
 * when any bound is passed. A drawn page is read from the shared memory file into a DibImage.
 */
#include "reader/render/pdf_draw_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

extern char** environ;

namespace pagrin {
namespace {

// How often a waiting thread looks at the program.
constexpr int kWatchMs = 20;
// A program that takes this many times its processor bound in plain time (it waits for
// something that never comes) is given up too.
constexpr int kWallTimesProcessor = 10;

// The program path is set by one thread and read by every drawing thread, so both go through this
// mutex.
std::mutex programMutex;
std::string& ProgramSetting() {
  static std::string program;
  return program;
}

// A descriptor above the program's own three and its memory file, closed on exec.
int HighDescriptor(int fd) {
  // Descriptors at or below kPixelsFd would be overwritten by the spawn's dup2 actions, so they
  // are moved above it. The copy is close-on-exec, and the result is -1 if duplication fails.
  if (fd < 0 || fd > pdfdraw::kPixelsFd) return fd;
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, pdfdraw::kPixelsFd + 1);
  close(fd);
  return high;
}

}  // namespace

PdfDrawProcess::PdfDrawProcess(const PdfDrawBounds& bounds) : bounds_(bounds) {}

PdfDrawProcess::~PdfDrawProcess() { Kill(); }

PdfDrawProcess& PdfDrawProcess::ForThisThread(const PdfDrawBounds& bounds) {
  // thread_local gives each thread its own program, killed when the thread ends; only the bounds
  // of the thread's first call count.
  thread_local PdfDrawProcess process(bounds);
  return process;
}

void PdfDrawProcess::SetProgram(const std::string& path) {
  std::lock_guard guard(programMutex);
  ProgramSetting() = path;
}

std::string PdfDrawProcess::Program() {
  std::lock_guard guard(programMutex);
  if (!ProgramSetting().empty()) return ProgramSetting();
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without a setting, the program is looked for beside the reader's own executable; if the link
  // cannot be read, the bare name is used, relative to the current directory.
  return (self.parent_path() / "pagrin_pdfdraw").string();
}

bool PdfDrawProcess::Start() {
  if (pid_ > 0) return true;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const int ours = HighDescriptor(ends[0]);
  const int theirs = HighDescriptor(ends[1]);
  const int pixels = HighDescriptor(memfd_create("pagrin-page", MFD_CLOEXEC));
  const std::string program = Program();
  const std::string memoryMib = std::to_string(bounds_.memoryBytes >> 20);
  const std::string processorMs = std::to_string(bounds_.processorTime.count());
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(memoryMib.c_str()),
                  const_cast<char*>(processorMs.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs, pdfdraw::kSocketFd);
  posix_spawn_file_actions_adddup2(&actions, pixels, pdfdraw::kPixelsFd);
  // Descriptors above the memory file are closed in the program, whatever their close-on-exec
  // state.
  posix_spawn_file_actions_addclosefrom_np(&actions, pdfdraw::kPixelsFd + 1);
  pid_t pid = -1;
  const bool started = ours >= 0 && theirs >= 0 && pixels >= 0 &&
                       posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the program's end is closed, so the socket reports end-of-file once the
  // program dies.
  if (theirs >= 0) close(theirs);
  if (!started) {
    if (ours >= 0) close(ours);
    if (pixels >= 0) close(pixels);
    return false;
  }
  pid_ = pid;
  socket_ = ours;
  pixels_ = pixels;
  // The program's own processor clock is used when available; otherwise monotonic plain time
  // stands in for it.
  if (clock_getcpuclockid(pid_, &clock_) != 0) clock_ = CLOCK_MONOTONIC;
  return true;
}

void PdfDrawProcess::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // waitpid reaps the killed program, retrying when a signal interrupts it.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // A new program gets a new memory file, so the mapping of the old one is dropped too.
  UnmapPixels();
  if (socket_ >= 0) close(socket_);
  if (pixels_ >= 0) close(pixels_);
  pid_ = -1;
  socket_ = pixels_ = -1;
}

std::chrono::nanoseconds PdfDrawProcess::ProcessorTime() const {
  timespec now{};
  if (clock_gettime(clock_, &now) != 0) return {};
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::int64_t PdfDrawProcess::ResidentBytes() const {
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(pid_));
  FILE* file = std::fopen(name, "r");
  if (!file) return 0;
  long long size = 0;
  long long resident = 0;
  const int read = std::fscanf(file, "%lld %lld", &size, &resident);
  std::fclose(file);
  // The second statm field counts resident pages, multiplied here by the page size: 1000 pages of
  // 4096 bytes give 4096000. The result is zero when the file cannot be read.
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

PdfDrawOutcome PdfDrawProcess::Exchange(const pdfdraw::Request& request, const std::string& path,
                                        const std::function<bool()>& stop, pdfdraw::Reply& reply) {
  // A program that went since the last request (killed from outside) is started again once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Start()) return PdfDrawOutcome::kNoProgram;
    // A failed send kills and reaps the program, so the next attempt's Start spawns a fresh one.
    if (pdfdraw::SendAll(socket_, &request, sizeof request) &&
        pdfdraw::SendAll(socket_, path.data(), path.size())) {
      return Watch(stop, reply);
    }
    Kill();
  }
  return PdfDrawOutcome::kNoProgram;
}

PdfDrawOutcome PdfDrawProcess::Watch(const std::function<bool()>& stop, pdfdraw::Reply& reply) {
  const std::chrono::nanoseconds processorStart = ProcessorTime();
  // Plain time is bounded at ten times the processor bound: a 5 s bound gives up after 50 s.
  const auto wallEnd =
      std::chrono::steady_clock::now() + bounds_.processorTime * kWallTimesProcessor;
  for (;;) {
    pollfd ready{socket_, POLLIN, 0};
    const int polled = poll(&ready, 1, kWatchMs);
    if (polled > 0) {
      // The socket was readable, but no full reply arrived, which means end-of-file.
      if (pdfdraw::ReceiveAll(socket_, &reply, sizeof reply)) return PdfDrawOutcome::kDone;
      // It died (its own limits, or the engine failed).
      Kill();
      return PdfDrawOutcome::kGivenUp;
    }
    if (polled < 0 && errno != EINTR) {
      Kill();
      return PdfDrawOutcome::kGivenUp;
    }
    // stop is checked once per poll of at most kWatchMs, so a request to stop is noticed quickly.
    if (stop && stop()) {
      Kill();
      return PdfDrawOutcome::kStopped;
    }
    if (ProcessorTime() - processorStart > bounds_.processorTime ||
        ResidentBytes() > bounds_.memoryBytes || std::chrono::steady_clock::now() > wallEnd) {
      Kill();
      return PdfDrawOutcome::kGivenUp;
    }
  }
}

PdfOpenAnswer PdfDrawProcess::Open(pdfdraw::Engine engine, const std::string& path) {
  PdfOpenAnswer answer;
  if (path.size() > static_cast<std::size_t>(pdfdraw::kMaxPathBytes)) {
    answer.outcome = PdfDrawOutcome::kNotOpened;
    return answer;
  }
  pdfdraw::Request request;
  request.operation = pdfdraw::Operation::kOpen;
  request.engine = engine;
  request.pathBytes = static_cast<std::int32_t>(path.size());
  pdfdraw::Reply reply;
  // Opening passes no stop function, so only the bounds end it.
  answer.outcome = Exchange(request, path, {}, reply);
  if (answer.outcome != PdfDrawOutcome::kDone) return answer;
  if (reply.status != pdfdraw::Status::kOk) {
    answer.outcome = PdfDrawOutcome::kNotOpened;
    return answer;
  }
  answer.pageCount = reply.pageCount;
  answer.pageWidth = reply.pageWidth;
  answer.pageHeight = reply.pageHeight;
  return answer;
}

PdfDrawAnswer PdfDrawProcess::Draw(pdfdraw::Request request, const std::string& path,
                                   const std::function<bool()>& stop) {
  PdfDrawAnswer answer;
  if (path.size() > static_cast<std::size_t>(pdfdraw::kMaxPathBytes)) {
    answer.outcome = PdfDrawOutcome::kNotOpened;
    return answer;
  }
  // The request is taken by value so that the operation and path length can be set here.
  request.operation = pdfdraw::Operation::kDraw;
  request.pathBytes = static_cast<std::int32_t>(path.size());
  pdfdraw::Reply reply;
  answer.outcome = Exchange(request, path, stop, reply);
  if (answer.outcome != PdfDrawOutcome::kDone) return answer;
  if (reply.status != pdfdraw::Status::kOk) {
    answer.outcome = PdfDrawOutcome::kNothing;
    return answer;
  }
  answer.image = TakePixels(reply);
  if (answer.image.isNull()) answer.outcome = PdfDrawOutcome::kNothing;
  return answer;
}

const std::uint8_t* PdfDrawProcess::MapPixels(std::size_t bytes) {
  struct stat file {};
  if (fstat(pixels_, &file) != 0 || static_cast<std::size_t>(file.st_size) < bytes) return nullptr;
  const auto size = static_cast<std::size_t>(file.st_size);
  // The file keeps its size until the program grows it, so an unchanged size reuses the existing
  // mapping.
  if (mapped_ && mappedBytes_ == size) return static_cast<const std::uint8_t*>(mapped_);
  UnmapPixels();
  void* memory = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, pixels_, 0);
  if (memory == MAP_FAILED) return nullptr;
  mapped_ = memory;
  mappedBytes_ = size;
  return static_cast<const std::uint8_t*>(mapped_);
}

void PdfDrawProcess::UnmapPixels() {
  if (mapped_) munmap(mapped_, mappedBytes_);
  mapped_ = nullptr;
  mappedBytes_ = 0;
}

DibImage PdfDrawProcess::TakePixels(const pdfdraw::Reply& reply) {
  if (reply.width < 1 || reply.height < 1 || reply.bytesPerLine < reply.width * 3) return {};
  const auto bytes =
      static_cast<std::size_t>(reply.bytesPerLine) * static_cast<std::size_t>(reply.height);
  const std::uint8_t* memory = MapPixels(bytes);
  if (!memory) return {};
  // The rows as they are: no tone.
  const PixelRows rows{memory, reply.width, reply.height, reply.bytesPerLine, false};
  // FromPixmap copies the rows into a new image, so the mapping can be reused for the next page.
  return DibImage::FromPixmap(rows, ToneSettings{});
}

}  // namespace pagrin
