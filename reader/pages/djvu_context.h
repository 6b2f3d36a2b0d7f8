// DjVuLibre's decoding context for the page sources: one per thread that opens DjVu pages,
// shared with the pages it opened so that it lives as long as they do. DjVuLibre decodes on
// threads of its own and reports through the context's message queue; the context handles
// those messages (noting errors and page information per document and page) and lets a
// thread wait for a document or page with a bound on how long nothing happens.
#pragma once

#include <libdjvu/ddjvuapi.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace pagrin {

class DjVuContext {
 public:
  // The calling thread's context, created on its first use. Null when DjVuLibre cannot
  // create one.
  static std::shared_ptr<DjVuContext> ForThisThread();

  ~DjVuContext();
  DjVuContext(const DjVuContext&) = delete;
  DjVuContext& operator=(const DjVuContext&) = delete;

  // A new document of this context, to be fed from memory. DjVuLibre makes some
  // process-wide objects lazily, without a lock of its own, when its first document is
  // made: documents are made one at a time.
  ddjvu_document_t* CreateDocument();
  ddjvu_context_t* handle() const { return context_; }

  // Handles every queued message: errors are noted against their document, page
  // information against its page.
  void HandleMessages();

  // Waits until `finished` answers true, handling messages meanwhile; `finished` is asked
  // after every batch of messages. False when it is still false once `idleLimit` has passed
  // without any message.
  bool WaitUntil(const std::function<bool()>& finished, std::chrono::milliseconds idleLimit);

  // What the messages handled so far said.
  bool HadError(const ddjvu_document_t* document) const;
  bool HasPageInfo(const ddjvu_page_t* page) const;

  // Releases the page and its document (either may be null) and forgets what was noted
  // about them.
  void Release(ddjvu_document_t* document, ddjvu_page_t* page);

 private:
  explicit DjVuContext(ddjvu_context_t* context);
  static void MessagePosted(ddjvu_context_t* context, void* closure);

  ddjvu_context_t* context_;

  // Handling of messages and releases, and what the messages said.
  mutable std::mutex notesMutex_;
  std::unordered_set<const void*> documentsWithErrors_;
  std::unordered_set<const void*> pagesWithInfo_;

  // Raised by DjVuLibre's threads for every message posted.
  std::mutex postedMutex_;
  std::condition_variable posted_;
  std::uint64_t postedCount_ = 0;
};

}  // namespace pagrin
