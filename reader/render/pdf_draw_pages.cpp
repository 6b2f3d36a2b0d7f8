/*
 * Keeps up to four opened page files, the latest used first, and answers the drawing program's
 * open and draw requests from them. Open always reloads the file; Draw reuses an open one and
 * loads it only when it is missing.
 */
#include "reader/render/pdf_draw_pages.h"

namespace pagrin::pdfdraw {

OpenPages::Page* OpenPages::Find(Engine engine, const std::string& path) {
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if (it->engine != engine || it->path != path) continue;
    // Moving the hit to the front keeps the list ordered by last use, so eviction drops the file
    // used longest ago.
    pages_.splice(pages_.begin(), pages_, it);
    return &pages_.front();
  }
  return nullptr;
}

OpenPages::Page* OpenPages::Load(Engine engine, const std::string& path) {
  // Dropping an earlier entry for the same file and engine makes the open start fresh; if loading
  // then fails, the file is left out of the list.
  pages_.remove_if([&](const Page& page) { return page.engine == engine && page.path == path; });
  Page page{engine, path, nullptr, nullptr};
  if (engine == Engine::kPoppler) {
    page.poppler = std::make_unique<PdfPageRenderer>();
    if (!page.poppler->Open(path, "", "")) return nullptr;
  } else {
    page.quillrend = std::make_unique<pdf2::Cquillrend>();
    if (!page.quillrend->load(path, true)) return nullptr;
  }
  pages_.push_front(std::move(page));
  // A fifth file evicts the one used longest ago.
  if (pages_.size() > kKept) pages_.pop_back();
  return &pages_.front();
}

Reply OpenPages::Open(Engine engine, const std::string& path) {
  Reply reply;
  Page* page = Load(engine, path);
  if (!page) {
    reply.status = Status::kNotOpened;
    return reply;
  }
  reply.status = Status::kOk;
  if (page->poppler) {
    reply.pageCount = page->poppler->PageCount();
    if (reply.pageCount >= 1) {
      reply.pageWidth = page->poppler->PageWidth(1);
      reply.pageHeight = page->poppler->PageHeight(1);
    }
  } else {
    reply.pageCount = page->quillrend->pageCount();
    // pageSize gives the height first.
    if (reply.pageCount >= 1) page->quillrend->pageSize(1, reply.pageHeight, reply.pageWidth);
  }
  return reply;
}

QImage OpenPages::Draw(const Request& request, const std::string& path) {
  Page* page = Find(request.engine, path);
  if (!page) page = Load(request.engine, path);
  if (!page) return {};
  if (page->poppler) {
    return page->poppler
        ->DrawArea(1, request.fullWidth, request.fullHeight,
                   QRect(request.x, request.y, request.width, request.height))
        .image();
  }
  return page->quillrend->renderBitmap(1, request.zoomPercent);
}

}  // namespace pagrin::pdfdraw
