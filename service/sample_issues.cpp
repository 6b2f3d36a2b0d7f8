#include "service/sample_issues.h"

#include <zip.h>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "listrel/pack_writer.h"
#include "service/login_routes.h"
#include "service/portal_routes.h"
#include "service/road_routes.h"
#include "service/service_routes.h"
#include "service/watcher_routes.h"

namespace kxw::service {
namespace {

namespace fs = std::filesystem;

constexpr int kPagesPerIssue = 2;
constexpr int kPageWidth = 720;
constexpr int kPageHeight = 1000;

// Body lines, cycled to fill a page.
const char* const kLines[] = {
    "本报讯 今年秋粮收购工作全面展开，各地粮库开足马力，确保颗粒归仓。",
    "城市公交新增十二条线路，方便市民早晚出行，首末班时间相应延长。",
    "图书馆冬季开放时间调整，周末增设亲子阅读活动，欢迎读者参加。",
    "气象台预计本周以晴到多云为主，早晚温差较大，请注意添加衣物。",
    "社区医院开设老年人健康讲座，讲解冬季常见病的预防与调养。",
    "新建的滨河公园对外开放，步道全长六公里，沿途设有休息座椅。",
};

// A guide of the samples of some day: "W20261214A01.KXG" and the like.
bool IsSampleGuide(const std::string& name) {
  // The pattern is 1 letter, 8 digits, 1 free character and "01.KXG": 16 characters, as in the
  // example.
  if (name.size() != 16 || std::string_view("WTE").find(name[0]) == std::string_view::npos ||
      !name.ends_with("01.KXG"))
    return false;
  for (std::size_t i = 1; i <= 8; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Whether the folder holds a guide of its own or today's samples: a folder kept from an
// earlier day gets that day's samples.
bool HasGuides(const fs::path& folder) {
  // Only the first of today's issues marks the samples as current; a folder holding only older
  // samples counts as empty and gets new ones.
  const std::string today = TodaysIssues().front().key + ".KXG";
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Any regular file not named like a sample is taken as the folder's own guide and stops
    // generation.
    if (it->is_regular_file(error) && (!IsSampleGuide(name) || name == today)) return true;
  }
  return false;
}

QImage DrawPage(const AnnouncedIssue& issue, int pageIndex) {
  QImage page(kPageWidth, kPageHeight, QImage::Format_RGB888);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font("WenQuanYi Zen Hei");
  font.setPixelSize(72);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(190, 20, 20));
  painter.drawText(QRect(0, 30, kPageWidth, 100), Qt::AlignCenter,
                   QString::fromStdString(issue.title));
  painter.fillRect(QRect(40, 140, kPageWidth - 80, 4), QColor(190, 20, 20));
  font.setPixelSize(20);
  font.setBold(false);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(40, 150, kPageWidth - 80, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(issue.key));
  painter.drawText(QRect(40, 150, kPageWidth - 80, 30), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("第%1版").arg(pageIndex + 1));

  font.setPixelSize(40);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(40, 200, kPageWidth - 80, 60), Qt::AlignLeft | Qt::AlignVCenter,
                   pageIndex == 0 ? QStringLiteral("要闻") : QStringLiteral("城市生活"));
  // A grey block stands where a picture would be.
  painter.fillRect(QRect(40, 280, 260, 180), QColor(120, 140, 170));

  font.setPixelSize(19);
  font.setBold(false);
  painter.setFont(font);
  const int lineCount = static_cast<int>(std::size(kLines));
  int y = 480;
  // The lines start at y 480 and go in steps of 40 while a line fits above 970, which gives 12
  // lines.
  for (int i = 0; y + 40 < kPageHeight - 30; ++i, y += 40) {
    // Page 2 starts three lines further into kLines, so the two pages differ.
    const QString line = QString::fromUtf8(kLines[(i + pageIndex * 3) % lineCount]);
    painter.drawText(QRect(40, y, kPageWidth - 80, 36), Qt::AlignLeft | Qt::AlignVCenter, line);
  }
  return page;
}

// One page encoded by c44 as a colour DjVu file; false when the encoder fails.
bool EncodePage(const QImage& page, const fs::path& picture, const fs::path& djvu) {
  // c44 reads its picture from a file, so the page is saved as a PPM first.
  if (!page.save(QString::fromStdString(picture.string()), "PPM")) return false;
  const int status = QProcess::execute(
      "c44", {QString::fromStdString(picture.string()), QString::fromStdString(djvu.string())});
  // Success needs both a zero exit status and the output file.
  return status == 0 && fs::is_regular_file(djvu);
}

bool WritePack(const AnnouncedIssue& issue, const fs::path& work, const fs::path& pack,
               std::string& error) {
  listrel::PackWriter writer("DJVU", "", "");
  writer.SetOutput(pack.string(), 100);
  for (int i = 0; i < kPagesPerIssue; ++i) {
    const std::string stem = issue.key + "." + std::to_string(i);
    const fs::path djvu = work / (stem + ".djvu");
    // Files are named by key and page number, as in key.0.djvu, so pages of different issues never
    // collide in the shared work folder.
    if (!EncodePage(DrawPage(issue, i), work / (stem + ".ppm"), djvu)) {
      error = "cannot encode a page with c44";
      return false;
    }
    writer.AddFile(djvu.string());
  }
  // Success is judged by the pack file existing afterwards.
  writer.Run();
  if (!fs::is_regular_file(pack)) {
    error = "cannot write " + pack.string();
    return false;
  }
  return true;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The write's outcome shows in the stream's state after flush.
  return static_cast<bool>(out.flush());
}

// The data update's archive: the updater program, which notes when it ran, and a note of
// the update, encrypted with the password of the service's archives.
bool WriteUpdateArchive(const fs::path& archive, std::string& error) {
  const std::string updater =
      "#!/bin/sh\n# The stand-in's data updater: notes the update in the install folder.\n"
      "date '+%Y-%m-%d %H:%M:%S' >\"$(dirname \"$0\")/default/UpDataKXW.log\"\n";
  const std::string note = kxw::ToGbk("数据已更新：" + TodaysDate() + "\r\n");
  int code = 0;
  // ZIP_TRUNCATE replaces an archive left by an earlier run.
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!zip) {
    error = "cannot write " + archive.string();
    return false;
  }
  // Traditional PKWARE encryption is chosen when this libzip supports it, and AES-256 otherwise.
  const zip_uint16_t method =
      zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1) ? ZIP_EM_TRAD_PKWARE : ZIP_EM_AES_256;
  const struct {
    const char* name;
    const std::string& content;
    zip_uint32_t mode;
  } members[] = {{kSampleUpdater, updater, 0100755}, {kSampleUpdateNote, note, 0100644}};
  for (const auto& member : members) {
    // The buffer is read only when the archive is closed, so the contents must outlive zip_close,
    // as these locals do.
    zip_source_t* source = zip_source_buffer(zip, member.content.data(), member.content.size(), 0);
    const zip_int64_t index = source ? zip_file_add(zip, member.name, source, ZIP_FL_ENC_RAW) : -1;
    // When the add fails, the source still belongs to the caller and is freed here. Once added,
    // the archive owns it.
    if (index < 0) zip_source_free(source);
    if (index < 0 ||
        zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         member.mode << 16) != 0 ||
        zip_file_set_encryption(zip, static_cast<zip_uint64_t>(index), method,
                                kUpdateArchivePassword) != 0) {
      zip_discard(zip);
      error = "cannot write " + archive.string();
      return false;
    }
  }
  if (zip_close(zip) != 0) {
    // A failed zip_close leaves the archive open, so it is discarded to free it.
    zip_discard(zip);
    error = "cannot write " + archive.string();
    return false;
  }
  return true;
}

// A guide (GBK) of the torrent or digital-edition kind: 1 URL, 2 date, 3 title, 4 BookID.
std::string DatedGuide(const char* type, const std::string& url, const std::string& title,
                       const std::string& key, const char* kind) {
  // The fields are type, URL, date, title, key, the place "北京" and the kind, each followed by
  // "##**".
  return kxw::ToGbk(std::string(type) + "##**" + url + "##**" + TodaysDate() + "##**" + title +
                    "##**" + key + "##**北京##**" + kind + "##**");
}

}  // namespace

bool WriteSampleIssues(const fs::path& dataFolder, const std::string& base, std::string& error) {
  const fs::path reply = dataFolder / kLoginReplyFile;
  // Parts 2 to 13 empty (a new client gets its user id), then the pop-up ad window three
  // seconds after the login, at 480 x 360, with the stand-in's page.
  const std::string sampleEnd = std::string(kPopupAdPagePath) + "?480&360&";
  std::string parts;
  for (int part = 2; part <= 13; ++part) parts += "$$##";
  parts += "3$$##" + base + sampleEnd;
  std::string kept;
  {
    std::ifstream in(reply, std::ios::binary);
    // getline keeps the '\r' of the "\r\n" written below, so the comparison adds "\r".
    std::getline(in, kept);
  }
  // Samples written for another address (port) are written again.
  const bool moved = kept.find(sampleEnd) != std::string::npos && kept != parts + "\r";
  if (!fs::exists(reply) || moved) {
    std::error_code ignored;
    fs::create_directories(reply.parent_path(), ignored);
    if (!WriteFile(reply, parts + "\r\n")) {
      error = "cannot write " + reply.string();
      return false;
    }
  }
  const fs::path guides = dataFolder / kGuideFolder;
  // After a move every sample is written again, so the guide addresses follow the new base.
  if (!moved && HasGuides(guides)) return true;
  const fs::path issues = dataFolder / "issues";
  std::error_code fault;
  for (const char* folder : {kGuideFolder, "issues", kSeededFolder, kEditionFolder, "update"})
    if (!fault) fs::create_directories(dataFolder / folder, fault);
  const QTemporaryDir work;  // the page pictures and DjVu files, removed at the end
  if (fault || !work.isValid()) {
    error = fault ? fault.message() : "cannot create a temporary folder";
    return false;
  }

  // QImage text drawing needs a QGuiApplication. One is made only when none exists, on the
  // offscreen platform so no display is needed, and it is destroyed on return.
  std::unique_ptr<QGuiApplication> application;
  if (!QGuiApplication::instance()) {
    // The arguments are static because Qt keeps references to argc and argv while the application
    // exists.
    static int argc = 1;
    static char name[] = "standin";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = std::make_unique<QGuiApplication>(argc, argv);
  }

  std::string compact = TodaysDate();
  // Removing '-' turns the date into the digits used in the pictorial and edition keys.
  std::erase(compact, '-');
  // Today's two issues over HTTP, a pictorial over BitTorrent and a digital edition.
  std::vector<std::pair<fs::path, std::string>> files;
  for (const AnnouncedIssue& issue : TodaysIssues()) {
    // Each issue's pack goes to "issues" and its guide comes from IssueGuide, pointing at `base`.
    if (!WritePack(issue, work.path().toStdString(), issues / (issue.key + ".KXW"), error))
      return false;
    files.emplace_back(guides / (issue.key + ".KXG"), IssueGuide(base, issue.key, issue.title));
  }
  const AnnouncedIssue pictorial{"T" + compact + "C01", "东方画报"};
  // The pictorial is written to the seeded folder, which SeedSampleIssues serves over BitTorrent.
  if (!WritePack(pictorial, work.path().toStdString(),
                 dataFolder / kSeededFolder / (pictorial.key + ".KXW"), error))
    return false;
  files.emplace_back(
      guides / (pictorial.key + ".KXG"),
      DatedGuide("KXWDownFileType_TB", base + "/" + kTorrentFolder + "/" + pictorial.key + ".KXT",
                 pictorial.title, pictorial.key, "画报"));
  const std::string edition = "E" + compact + "A01";
  files.emplace_back(dataFolder / kEditionFolder / (edition + ".KXH"),
                     kxw::ToGbk("<html><head><meta charset=\"gbk\"><title>南方晨报电子版</title>"
                                "</head><body><h1>南方晨报电子版</h1><p>" +
                                TodaysDate() + "</p></body></html>"));
  files.emplace_back(
      guides / (edition + ".KXG"),
      DatedGuide("KXWDownFileType_HtmFile", base + "/" + kEditionFolder + "/" + edition + ".KXH",
                 "南方晨报电子版", edition, "报纸"));
  // Files are written only after every pack succeeded, so a failed encode leaves no new guide.
  for (const auto& [file, bytes] : files)
    if (!WriteFile(file, bytes)) {
      error = "cannot write " + file.string();
      return false;
    }
  return WriteUpdateArchive(dataFolder / kUpdateArchive, error);
}

void SeedSampleIssues(HttpServer& server, const fs::path& dataFolder) {
  // With no seed handler registered, `seed` is empty and no requests are made.
  const HttpServer::Handler seed = server.HandlerOf(std::string(kControlPrefix) + "seed");
  std::error_code error;
  for (fs::directory_iterator it(dataFolder / kSeededFolder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() != ".KXW") continue;
    const std::string stem = it->path().stem().string();
    HttpRequest request;
    request.method = "GET";
    // A stem "<key>" gives "seed?file=/<seeded folder>/<key>.KXW&torrent=/<torrent
    // folder>/<key>.KXT".
    request.target = std::string(kControlPrefix) + "seed?file=/" + kSeededFolder + "/" + stem +
                     ".KXW&torrent=/" + kTorrentFolder + "/" + stem + ".KXT";
    if (seed) seed(request);
  }
}

}  // namespace kxw::service
