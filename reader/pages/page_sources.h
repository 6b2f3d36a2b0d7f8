// The page sources of each format, made by MakePageSource (page_source.cpp) and nowhere else.
#pragma once

#include <memory>
#include <mutex>

#include "reader/pages/page_source.h"

namespace pagrin {

std::unique_ptr<PageSource> MakeDjVuSource();
std::unique_ptr<PageSource> MakePopplerSource(std::mutex& pdfLock);
std::unique_ptr<PageSource> MakeQuillrendSource(std::mutex& pdfLock);
std::unique_ptr<PageSource> MakeJpegSource();

// The path of the page file that the data names, when that file is there; empty otherwise.
std::string ExistingPageFile(const PageSourceData& data);

}  // namespace pagrin
