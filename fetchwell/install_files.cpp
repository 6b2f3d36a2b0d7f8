/*
 * Lays down what the control reads after install: two placeholder pages under System/, drawn with
 * Qt as a PDF and a JPEG, and the ini files HxDown.INI, TB.INI and mupdfurl.INI. The pages are
 * redrawn on every call, before any ini file is written. WriteIniOnce writes an ini file whole,
 * and only when none exists, so an earlier install's settings survive. FillEmpty then adds just
 * the two service addresses where HxDown.INI's "MAIN" lacks them. The ini steps are chained with
 * "&&", so the first failure stops the rest, and the result is a failure text or empty.
 */
#include "fetchwell/install_files.h"

#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>
#include <utility>
#include <vector>

#include "common/profile.h"

namespace fetchwell {

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The two texts drawn on each placeholder page: the first is large with the second smaller below
// it, and the first is also the PDF's title.
constexpr const char* kNotice = "此版文件未能下载，已跳过";
constexpr const char* kHint = "请继续阅读后续版面";

// An existing file counts as done and is left as it is. Otherwise each key is written in turn, and
// the first failed write ends with false.
bool WriteIniOnce(const std::string& path,
                  const std::vector<std::pair<std::string, Entries>>& sections) {
  if (std::filesystem::exists(path)) return true;
  for (const auto& [section, entries] : sections)
    for (const auto& [key, value] : entries)
      if (!kxw::WriteProfileString(path, section, key, value)) return false;
  return true;
}

// Sizes follow the page. On the 1200 by 1700 JPEG, the first text is 75 pixels high (1200/16) and
// the second 42 (1200/28). Each area is cut by 170 pixels (1700/10), on the bottom for the first
// text and on the top for the second. This puts their centres 85 pixels above and below the
// middle.
void DrawNotice(QPainter& painter, const QRect& page) {
  painter.fillRect(page, Qt::white);
  painter.setPen(QColor(90, 90, 90));
  QFont font(QStringLiteral("WenQuanYi Zen Hei"));
  font.setPixelSize(page.width() / 16);
  painter.setFont(font);
  painter.drawText(page.adjusted(0, 0, 0, -page.height() / 10), Qt::AlignCenter,
                   QString::fromUtf8(kNotice));
  font.setPixelSize(page.width() / 28);
  painter.setFont(font);
  painter.drawText(page.adjusted(0, page.height() / 10, 0, 0), Qt::AlignCenter,
                   QString::fromUtf8(kHint));
}

// At a resolution of 72, the writer's width and height are measured in points, and the notice is
// drawn to fill the A4 paint area.
bool WritePlaceholderPdf(const std::string& path) {
  QPdfWriter writer(QString::fromStdString(path));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(72);
  writer.setTitle(QString::fromUtf8(kNotice));
  QPainter painter;
  // begin fails when the PDF cannot be opened; end's result tells whether the file was finished.
  if (!painter.begin(&writer)) return false;
  DrawNotice(painter, QRect(0, 0, writer.width(), writer.height()));
  return painter.end();
}

bool WritePlaceholderJpeg(const std::string& path) {
  QImage image(1200, 1700, QImage::Format_RGB32);
  QPainter painter(&image);
  DrawNotice(painter, image.rect());
  // The painter is ended before saving, so the drawing is complete in the image; the JPEG is saved
  // at quality 85.
  painter.end();
  return image.save(QString::fromStdString(path), "JPG", 85);
}

// Sets the keys of `section` that are missing or empty.
bool FillEmpty(const std::string& path, const std::string& section, const Entries& entries) {
  // Only keys that read back empty are written. An address already set, for example by a server
  // choice, is kept, and an absent or blank one gets the new value.
  for (const auto& [key, value] : entries)
    if (kxw::ReadProfileString(path, section, key, "").empty() &&
        !kxw::WriteProfileString(path, section, key, value))
      return false;
  return true;
}

}  // namespace

std::string PageAnalysisAddress(const std::string& serviceHost) {
  // serviceHost is placed as given, so it may carry a port, as in "host:8080".
  return "http://" + serviceHost + "/QZRHx/analyse.asp";
}

std::string LinkSharingAddress(const std::string& serviceHost) {
  return "http://" + serviceHost + "/QZRHx/share.asp";
}

std::string WriteInstallFiles(const std::string& root, const std::string& serviceHost) {
  const Entries addresses = {{"QZRHxSendUrl", PageAnalysisAddress(serviceHost)},
                             {"UpModiSendUrl", LinkSharingAddress(serviceHost)}};
  // A failure to create System/ is not reported here; the first placeholder write then fails and
  // its text names the file.
  std::error_code ignored;
  std::filesystem::create_directories(root + "/System", ignored);
  if (!WritePlaceholderPdf(root + "/System/HxSkip.pdf")) return "cannot write System/HxSkip.pdf";
  if (!WritePlaceholderJpeg(root + "/System/HxSkip.jpg")) return "cannot write System/HxSkip.jpg";
  // The "MAIN" values match the defaults ReadSettings uses, except QzrHxAutoDown. It is written as
  // 1 to match the form's CheckBox4. ExtFileCount 2 covers exactly ExtFile0 and ExtFile1, whose
  // ExtImpFile values start with "\" and so resolve under the install folder.
  const bool ok =
      WriteIniOnce(root + "/HxDown.INI", {{"MAIN",
                                           {{"UpModi", "1"},
                                            {"QZRHx", "0"},
                                            {"DownMaxS", "150"},
                                            {"DownEndCloseIe", "0"},
                                            {"QzrHxAutoDown", "1"},
                                            {"StartDownReader", "1"},
                                            {"StartDownMinIE", "0"},
                                            {"No1To2AutoZZ", "0"},
                                            // The service's addresses.
                                            addresses[0],
                                            addresses[1],
                                            {"DownThread", "2"},
                                            {"ExtFileCount", "2"}}},
                                          {"ExtFile0",
                                           {{"UrlFileExt", ".pdf"},
                                            {"ExtImpFile", "\\System\\HxSkip.pdf"},
                                            {"ReaderFileExt", "PDF"}}},
                                          {"ExtFile1",
                                           {{"UrlFileExt", ".jpg"},
                                            {"ExtImpFile", "\\System\\HxSkip.jpg"},
                                            {"ReaderFileExt", "JPG"}}}}) &&
      FillEmpty(root + "/HxDown.INI", "MAIN", addresses) &&
      WriteIniOnce(root + "/TB.INI", {{"MAIN", {{"TBPath", "\\MyData"}, {"TBZZ", "\\TBZZ"}}}}) &&
      WriteIniOnce(root + "/mupdfurl.INI", {{"MAIN", {{"Count", "0"}}}});
  // The message does not say which of the three ini files failed.
  return ok ? std::string() : "cannot write the control's settings files";
}

}  // namespace fetchwell
