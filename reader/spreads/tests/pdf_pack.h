// A pack of PDF page files (type 221) written by Listrel's writer, its page files beside it
// and marked as fully downloaded, for the reading-view tests and the benchmark.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/pdf2/tests/pdf_fixtures.h"

namespace pagrin::test {

// Writes each page as a one-page PDF file "<pack>.p<i>.pdf" with its download marker, and the
// pack naming them. Answers the pack's path.
std::string WritePdfPack(const std::filesystem::path& pack,
                         const std::vector<pdf2::test::PdfPage>& pages);
// The same with the page files' bytes given.
std::string WritePdfFilesPack(const std::filesystem::path& pack,
                              const std::vector<std::string>& files);

}  // namespace pagrin::test
