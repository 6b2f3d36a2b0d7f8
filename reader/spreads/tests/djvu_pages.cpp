/*
 * Builds test pages as Qt images and turns them into real DjVu bytes by running DjVuLibre's c44 on
 * each one. NumberedPage draws a text-like page with a coloured middle band and a row of blocks.
 * MakeDjVuPages encodes each page through a PPM file in the given folder, returns the bytes in
 * page order, and throws when any encoding fails.
 */
#include "reader/spreads/tests/djvu_pages.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QPainter>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "reader/pages/tests/page_fixtures.h"

// Declared so that posix_spawnp hands c44 the test's own environment, including the PATH it
// searches.
extern char** environ;

namespace pagrin::test {
namespace {

// Runs c44 on the picture, without Qt's process machinery: its helper threads are not
// built for ThreadSanitizer, which the scheduler's tests also run under.
std::string EncodeWithC44(const QImage& picture, const std::filesystem::path& folder,
                          const std::string& name) {
  // Saves the picture as a 24-bit PPM for c44. Any failure gives an empty string: a failed save, a
  // failed spawn, an abnormal exit or a nonzero exit status.
  const std::filesystem::path source = folder / (name + ".ppm");
  const std::filesystem::path target = folder / name;
  if (!picture.convertToFormat(QImage::Format_RGB888)
           .save(QString::fromStdString(source.string()), "PPM"))
    return {};
  std::string program = "c44";
  std::string sourceArg = source.string();
  std::string targetArg = target.string();
  // posix_spawnp needs non-const, null-terminated arguments, so they point into strings that live
  // until the spawn returns.
  char* argv[] = {program.data(), sourceArg.data(), targetArg.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "c44", nullptr, nullptr, argv, environ) != 0) return {};
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  std::ifstream in(target, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

QColor PageColour(int pageIndex) {
  static const QColor kColours[] = {QColor(200, 40, 40),  QColor(40, 160, 60),
                                    QColor(40, 70, 200),  QColor(220, 160, 20),
                                    QColor(150, 40, 170), QColor(20, 170, 170)};
  // The six colours cycle, so pages 0 and 6 share red and page 7 gets green.
  return kColours[pageIndex % 6];
}

// Page i draws i % 10 + 1 black blocks of 10 px, one every 14 px along the top. Page 12 therefore
// shows three blocks, so pages that share a colour still differ.
QImage NumberedPage(int pageIndex, QSize size) {
  QImage page = TextLikePicture(size.width(), size.height()).convertToFormat(QImage::Format_RGB32);
  QPainter painter(&page);
  painter.fillRect(QRect(0, size.height() / 3, size.width(), size.height() / 3),
                   PageColour(pageIndex));
  // The page number as a row of blocks, so that pages differ beyond their colour.
  for (int i = 0; i <= pageIndex % 10; ++i)
    painter.fillRect(QRect(10 + i * 14, 10, 10, 10), Qt::black);
  return page;
}

std::vector<std::string> MakeDjVuPages(int count, QSize size, const std::filesystem::path& folder) {
  std::vector<std::string> pages;
  for (int i = 0; i < count; ++i) {
    std::string bytes =
        EncodeWithC44(NumberedPage(i, size), folder, "page" + std::to_string(i) + ".djvu");
    // An empty result stands for every failure in EncodeWithC44, since a real DjVu page is never
    // empty.
    if (bytes.empty()) throw std::runtime_error("c44 failed");
    pages.push_back(std::move(bytes));
  }
  return pages;
}

}  // namespace pagrin::test
