#include "reader/document/reader_state.h"

namespace pagrin {

// Never destroyed: a worker may still hold a lock while the process ends.
std::mutex& PdfLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::mutex& CacheBitmapLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

}  // namespace pagrin
