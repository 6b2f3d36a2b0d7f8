// pagrin_pdfdraw: draws the reader's PDF pages in a process of its own, so that the reader
// can end a drawing whatever the page makes the engine do (a page can be made to draw for
// hours or to take gigabytes). The reader starts one for each thread that draws PDF pages:
//   pagrin_pdfdraw MEMORY_MIB CPU_MS
// and speaks to it over descriptor 0 (pdf_draw_protocol.h); the pixels go into the memory
// file on descriptor 3. The program keeps its address space within MEMORY_MIB and every
// drawing within CPU_MS of processor time (and a little more): past either it dies, and the
// reader, which watches both too, gives the page up. It ends with its socket's end, and
// with the reader's thread that started it.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "reader/render/image_memory.h"
#include "reader/render/pdf_draw_pages.h"
#include "reader/render/pdf_draw_protocol.h"

namespace pdfdraw = pagrin::pdfdraw;

namespace {

// Sanitizer builds reserve terabytes of address space: only the reader's watch holds them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

// What the program's libraries take besides the drawing's own memory.
constexpr rlim_t kLibrariesBytes = rlim_t{512} << 20;

void LimitAddressSpace(long long memoryMib) {
  if (!kLimitAddressSpace || memoryMib <= 0) return;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>(memoryMib) * (rlim_t{1} << 20) + kLibrariesBytes;
  if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_AS, &limit);
}

// The drawing about to start may take cpuMs of processor time more than the program has
// used (rounded up to whole seconds, plus one): past it the system ends the program.
void LimitNextDrawing(long long cpuMs) {
  if (cpuMs <= 0) return;
  rusage used{};
  rlimit limit{};
  if (getrusage(RUSAGE_SELF, &used) != 0 || getrlimit(RLIMIT_CPU, &limit) != 0) return;
  const rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
  const rlim_t wanted = spent + static_cast<rlim_t>((cpuMs + 999) / 1000) + 1;
  if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_CPU, &limit);
}

// The memory file, mapped once and again only when it grows: each fresh page of a mapping
// costs a fault, which costs more than copying it.
class PixelsFile {
 public:
  // Puts the image's rows at the file's start; false when they do not fit.
  bool Put(const QImage& image, pdfdraw::Reply& reply) {
    const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
    if (bytes > capacity_ && !Grow(bytes)) return false;
    std::memcpy(memory_, image.constBits(), bytes);
    reply.width = image.width();
    reply.height = image.height();
    reply.bytesPerLine = static_cast<std::int32_t>(image.bytesPerLine());
    return true;
  }

 private:
  bool Grow(std::size_t bytes) {
    constexpr std::size_t kStep = std::size_t{1} << 20;
    const std::size_t capacity = (bytes + kStep - 1) / kStep * kStep;
    if (memory_) munmap(memory_, capacity_);
    memory_ = nullptr;
    capacity_ = 0;
    if (ftruncate(pdfdraw::kPixelsFd, static_cast<off_t>(capacity)) != 0) return false;
    void* memory = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                        pdfdraw::kPixelsFd, 0);
    if (memory == MAP_FAILED) return false;
    memory_ = memory;
    capacity_ = capacity;
    return true;
  }

  void* memory_ = nullptr;
  std::size_t capacity_ = 0;
};

pdfdraw::Reply Answer(pdfdraw::OpenPages& pages, PixelsFile& pixels,
                      const pdfdraw::Request& request, const std::string& path, long long cpuMs) {
  if (request.operation == pdfdraw::Operation::kOpen) return pages.Open(request.engine, path);
  pdfdraw::Reply reply;
  LimitNextDrawing(cpuMs);
  QImage image = pages.Draw(request, path);
  if (!image.isNull() && image.format() != QImage::Format_BGR888)
    image = image.convertToFormat(QImage::Format_BGR888);
  reply.status = !image.isNull() && pixels.Put(image, reply) ? pdfdraw::Status::kOk
                                                             : pdfdraw::Status::kNothing;
  return reply;
}

}  // namespace

int main(int argc, char** argv) {
  // Gone with the reader's thread that started it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1 || argc != 3) return 2;
  const long long memoryMib = std::atoll(argv[1]);
  const long long cpuMs = std::atoll(argv[2]);
  LimitAddressSpace(memoryMib);

  // As the reader: freed image memory is kept for the next page.
  pagrin::KeepFreedImageMemory();
  pdfdraw::OpenPages pages;
  PixelsFile pixels;
  for (;;) {
    pdfdraw::Request request;
    if (!pdfdraw::ReceiveAll(pdfdraw::kSocketFd, &request, sizeof request)) return 0;
    if (request.pathBytes < 0 || request.pathBytes > pdfdraw::kMaxPathBytes) return 2;
    std::string path(static_cast<std::size_t>(request.pathBytes), '\0');
    if (!pdfdraw::ReceiveAll(pdfdraw::kSocketFd, path.data(), path.size())) return 0;
    const pdfdraw::Reply reply = Answer(pages, pixels, request, path, cpuMs);
    if (!pdfdraw::SendAll(pdfdraw::kSocketFd, &reply, sizeof reply)) return 0;
  }
}
