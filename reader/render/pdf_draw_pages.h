// The page files that the PDF drawing program has open, a few at a time (the two pages of a
// spread are asked for in turn), with the two operations it answers: open a file afresh,
// and draw its first page with either engine as the reader's page sources ask.
#pragma once

#include <QImage>
#include <list>
#include <memory>
#include <string>

#include "platform/pdf2/quillrend.h"
#include "reader/render/pdf_draw_protocol.h"
#include "reader/render/pdf_page_renderer.h"

namespace pagrin::pdfdraw {

class OpenPages {
 public:
  // Opens the file with the engine afresh (a file that changed is read again): the page
  // count and the first page's size, or kNotOpened.
  Reply Open(Engine engine, const std::string& path);
  // Draws the first page as the request asks: the image, null when nothing was drawn; the
  // file is opened first when it is not open.
  QImage Draw(const Request& request, const std::string& path);

 private:
  static constexpr std::size_t kKept = 4;
  struct Page {
    Engine engine;
    std::string path;
    std::unique_ptr<PdfPageRenderer> poppler;
    std::unique_ptr<pdf2::Cquillrend> quillrend;
  };
  Page* Find(Engine engine, const std::string& path);
  Page* Load(Engine engine, const std::string& path);

  std::list<Page> pages_;  // the latest used first
};

}  // namespace pagrin::pdfdraw
