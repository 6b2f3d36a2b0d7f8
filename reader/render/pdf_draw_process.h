// The reader's side of its PDF drawing program (pagrin_pdfdraw, installed beside the
// reader): each thread that draws PDF pages has a program of its own, started at its first
// page with an argument vector (never a shell), and asks it to open page files and draw
// pages. While the program works the thread watches it: a drawing that passes its bounds of
// processor time or resident memory, or that is asked to stop, ends with the program,
// which is killed at once (every lock and the core it held are free), and the next request
// starts a new one. A program that dies by itself (its own limits) counts as over its
// bounds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "reader/render/dib_image.h"
#include "reader/render/pdf_draw_protocol.h"

namespace pagrin {

struct PdfDrawBounds {
  std::chrono::milliseconds processorTime{2500};
  std::int64_t memoryBytes = std::int64_t{1280} << 20;
};

enum class PdfDrawOutcome {
  kDone,
  kNotOpened,  // the engine cannot use the file
  kNothing,    // nothing to draw: no such page, an empty box
  kGivenUp,    // over a bound, or the program died
  kStopped,    // the caller's stop said so
  kNoProgram,  // the program cannot be started
};

struct PdfOpenAnswer {
  PdfDrawOutcome outcome = PdfDrawOutcome::kNoProgram;
  int pageCount = 0;
  double pageWidth = 0.0;  // the first page as drawn, in points
  double pageHeight = 0.0;
};

struct PdfDrawAnswer {
  PdfDrawOutcome outcome = PdfDrawOutcome::kNoProgram;
  DibImage image;  // 24 bits when done
};

class PdfDrawProcess {
 public:
  explicit PdfDrawProcess(const PdfDrawBounds& bounds);
  // Kills the program.
  ~PdfDrawProcess();
  PdfDrawProcess(const PdfDrawProcess&) = delete;
  PdfDrawProcess& operator=(const PdfDrawProcess&) = delete;

  // The program of the calling thread, made with the bounds at the thread's first call.
  static PdfDrawProcess& ForThisThread(const PdfDrawBounds& bounds);

  // The program started: "pagrin_pdfdraw" in the running program's folder unless set.
  static void SetProgram(const std::string& path);
  static std::string Program();

  // Opens the page file afresh with the engine.
  PdfOpenAnswer Open(pdfdraw::Engine engine, const std::string& path);
  // Draws the first page of the file as the request asks (its operation, engine and path
  // length are filled here). `stop` is asked every few milliseconds meanwhile.
  PdfDrawAnswer Draw(pdfdraw::Request request, const std::string& path,
                     const std::function<bool()>& stop = {});

  // The program's process; -1 while none runs.
  pid_t ProcessId() const { return pid_; }

 private:
  bool Start();
  void Kill();
  // Sends the request and waits for the reply while watching the program; kDone with the
  // reply, else why there is none.
  PdfDrawOutcome Exchange(const pdfdraw::Request& request, const std::string& path,
                          const std::function<bool()>& stop, pdfdraw::Reply& reply);
  PdfDrawOutcome Watch(const std::function<bool()>& stop, pdfdraw::Reply& reply);
  std::chrono::nanoseconds ProcessorTime() const;
  std::int64_t ResidentBytes() const;
  DibImage TakePixels(const pdfdraw::Reply& reply);
  // The memory file mapped whole, again only when it has grown.
  const std::uint8_t* MapPixels(std::size_t bytes);
  void UnmapPixels();

  PdfDrawBounds bounds_;
  pid_t pid_ = -1;
  int socket_ = -1;
  int pixels_ = -1;
  void* mapped_ = nullptr;
  std::size_t mappedBytes_ = 0;
  clockid_t clock_{};
};

}  // namespace pagrin
