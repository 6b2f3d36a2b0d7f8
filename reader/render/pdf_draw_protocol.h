// What the reader and its PDF drawing program (pagrin_pdfdraw) say to each other over the
// socket between them: a request (a fixed record, then the page file's path) and a reply (a
// fixed record). The pixels of a drawn page come back through the memory file that the
// reader hands the program as its descriptor kPixelsFd: rows of 24 bits (bytes blue, green,
// red), bytesPerLine apart.
#pragma once

#include <cstdint>
#include <string>

namespace pagrin::pdfdraw {

// The descriptors of the drawing program: its end of the socket and the memory file.
inline constexpr int kSocketFd = 0;
inline constexpr int kPixelsFd = 3;

// The longest page file path a request carries.
inline constexpr std::int32_t kMaxPathBytes = 4096;

enum class Engine : std::int32_t { kPoppler = 1, kQuillrend = 2 };

enum class Operation : std::int32_t {
  kOpen = 1,  // open the file afresh: its page count and first page's size
  kDraw = 2,  // draw its first page
};

struct Request {
  Operation operation = Operation::kOpen;
  Engine engine = Engine::kPoppler;
  std::int32_t pathBytes = 0;
  // kDraw with poppler: the rectangle (x, y, width, height) of the page drawn to measure
  // fullWidth x fullHeight pixels.
  std::int32_t fullWidth = 0;
  std::int32_t fullHeight = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // kDraw with the second renderer: the whole page at this zoom percentage.
  double zoomPercent = 0.0;
};

enum class Status : std::int32_t {
  kOk = 1,
  kNotOpened = 2,  // the engine cannot use the file
  kNothing = 3,    // nothing was drawn (no such page, an empty box)
};

struct Reply {
  Status status = Status::kNothing;
  // kOpen: the page count and the first page's size in points as drawn.
  std::int32_t pageCount = 0;
  double pageWidth = 0.0;
  double pageHeight = 0.0;
  // kDraw: the image in the memory file.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bytesPerLine = 0;
};

// Whole records over a stream socket, retried on interruption. False when the peer is gone
// or the record is cut off. Sends never raise SIGPIPE.
bool SendAll(int fd, const void* data, std::size_t bytes);
bool ReceiveAll(int fd, void* data, std::size_t bytes);

}  // namespace pagrin::pdfdraw
