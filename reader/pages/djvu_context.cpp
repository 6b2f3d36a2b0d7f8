#include "reader/pages/djvu_context.h"

namespace pagrin {
namespace {

// Creating a context also sets the process's locale (DjVuLibre does so itself), and the
// first document makes DjVuLibre's process-wide objects: one at a time.
std::mutex& CreationMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::shared_ptr<DjVuContext> DjVuContext::ForThisThread() {
  thread_local std::shared_ptr<DjVuContext> context;
  if (!context) {
    ddjvu_context_t* handle = nullptr;
    {
      std::lock_guard lock(CreationMutex());
      handle = ddjvu_context_create("pagrin");
    }
    if (handle == nullptr) return nullptr;
    context.reset(new DjVuContext(handle));
  }
  return context;
}

DjVuContext::DjVuContext(ddjvu_context_t* context) : context_(context) {
  ddjvu_message_set_callback(context_, &DjVuContext::MessagePosted, this);
}

DjVuContext::~DjVuContext() {
  // DjVuLibre calls the callback and changes it under one lock of its own: once cleared,
  // no thread of the library is inside it any more.
  ddjvu_message_set_callback(context_, nullptr, nullptr);
  ddjvu_context_release(context_);
}

ddjvu_document_t* DjVuContext::CreateDocument() {
  std::lock_guard lock(CreationMutex());
  return ddjvu_document_create(context_, nullptr, 0);
}

void DjVuContext::MessagePosted(ddjvu_context_t*, void* closure) {
  auto* self = static_cast<DjVuContext*>(closure);
  {
    std::lock_guard lock(self->postedMutex_);
    ++self->postedCount_;
  }
  self->posted_.notify_all();
}

void DjVuContext::HandleMessages() {
  // Held from reading a message's document or page to noting it, so that no release of
  // that document or page can come between (its address could be reused at once).
  std::lock_guard lock(notesMutex_);
  while (const ddjvu_message_t* message = ddjvu_message_peek(context_)) {
    const ddjvu_message_any_t& any = message->m_any;
    if (any.tag == DDJVU_ERROR && any.document != nullptr) {
      documentsWithErrors_.insert(any.document);
    } else if (any.tag == DDJVU_PAGEINFO && any.page != nullptr) {
      pagesWithInfo_.insert(any.page);
    }
    ddjvu_message_pop(context_);
  }
}

bool DjVuContext::WaitUntil(const std::function<bool()>& finished,
                            std::chrono::milliseconds idleLimit) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + idleLimit;
  for (;;) {
    std::uint64_t seen = 0;
    {
      std::lock_guard lock(postedMutex_);
      seen = postedCount_;
    }
    HandleMessages();
    if (finished()) return true;
    std::unique_lock lock(postedMutex_);
    if (!posted_.wait_until(lock, deadline, [&] { return postedCount_ != seen; })) {
      lock.unlock();
      HandleMessages();
      return finished();
    }
    deadline = Clock::now() + idleLimit;
  }
}

bool DjVuContext::HadError(const ddjvu_document_t* document) const {
  std::lock_guard lock(notesMutex_);
  return documentsWithErrors_.count(document) != 0;
}

bool DjVuContext::HasPageInfo(const ddjvu_page_t* page) const {
  std::lock_guard lock(notesMutex_);
  return pagesWithInfo_.count(page) != 0;
}

void DjVuContext::Release(ddjvu_document_t* document, ddjvu_page_t* page) {
  std::lock_guard lock(notesMutex_);
  if (page != nullptr) {
    ddjvu_page_release(page);
    pagesWithInfo_.erase(page);
  }
  if (document != nullptr) {
    ddjvu_document_release(document);
    documentsWithErrors_.erase(document);
  }
}

}  // namespace pagrin
