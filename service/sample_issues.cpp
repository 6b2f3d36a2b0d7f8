#include "service/sample_issues.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <vector>

#include "listrel/pack_writer.h"
#include "service/road_routes.h"
#include "service/watcher_routes.h"

namespace kxw::service {
namespace {

namespace fs = std::filesystem;

constexpr int kPagesPerIssue = 2;
constexpr int kPageWidth = 720;
constexpr int kPageHeight = 1000;

const char* const kLines[] = {
    "本报讯 今年秋粮收购工作全面展开，各地粮库开足马力，确保颗粒归仓。",
    "城市公交新增十二条线路，方便市民早晚出行，首末班时间相应延长。",
    "图书馆冬季开放时间调整，周末增设亲子阅读活动，欢迎读者参加。",
    "气象台预计本周以晴到多云为主，早晚温差较大，请注意添加衣物。",
    "社区医院开设老年人健康讲座，讲解冬季常见病的预防与调养。",
    "新建的滨河公园对外开放，步道全长六公里，沿途设有休息座椅。",
};

bool HasGuides(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) return true;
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
  painter.fillRect(QRect(40, 280, 260, 180), QColor(120, 140, 170));

  font.setPixelSize(19);
  font.setBold(false);
  painter.setFont(font);
  const int lineCount = static_cast<int>(std::size(kLines));
  int y = 480;
  for (int i = 0; y + 40 < kPageHeight - 30; ++i, y += 40) {
    const QString line = QString::fromUtf8(kLines[(i + pageIndex * 3) % lineCount]);
    painter.drawText(QRect(40, y, kPageWidth - 80, 36), Qt::AlignLeft | Qt::AlignVCenter, line);
  }
  return page;
}

// One page encoded by c44 as a colour DjVu file; false when the encoder fails.
bool EncodePage(const QImage& page, const fs::path& picture, const fs::path& djvu) {
  if (!page.save(QString::fromStdString(picture.string()), "PPM")) return false;
  const int status = QProcess::execute(
      "c44", {QString::fromStdString(picture.string()), QString::fromStdString(djvu.string())});
  return status == 0 && fs::is_regular_file(djvu);
}

bool WritePack(const AnnouncedIssue& issue, const fs::path& work, const fs::path& pack,
               std::string& error) {
  listrel::PackWriter writer("DJVU", "", "");
  writer.SetOutput(pack.string(), 100);
  for (int i = 0; i < kPagesPerIssue; ++i) {
    const std::string stem = issue.key + "." + std::to_string(i);
    const fs::path djvu = work / (stem + ".djvu");
    if (!EncodePage(DrawPage(issue, i), work / (stem + ".ppm"), djvu)) {
      error = "cannot encode a page with c44";
      return false;
    }
    writer.AddFile(djvu.string());
  }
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
  return static_cast<bool>(out.flush());
}

}  // namespace

bool WriteSampleIssues(const fs::path& dataFolder, const std::string& base, std::string& error) {
  const fs::path guides = dataFolder / kGuideFolder;
  if (HasGuides(guides)) return true;
  const fs::path issues = dataFolder / "issues";
  std::error_code fault;
  fs::create_directories(guides, fault);
  if (!fault) fs::create_directories(issues, fault);
  const QTemporaryDir work;  // the page pictures and DjVu files, removed at the end
  if (fault || !work.isValid()) {
    error = fault ? fault.message() : "cannot create a temporary folder";
    return false;
  }

  std::unique_ptr<QGuiApplication> application;
  if (!QGuiApplication::instance()) {
    static int argc = 1;
    static char name[] = "standin";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = std::make_unique<QGuiApplication>(argc, argv);
  }

  for (const AnnouncedIssue& issue : TodaysIssues()) {
    if (!WritePack(issue, work.path().toStdString(), issues / (issue.key + ".KXW"), error))
      return false;
    const fs::path guide = guides / (issue.key + ".KXG");
    if (!WriteFile(guide, IssueGuide(base, issue.key, issue.title))) {
      error = "cannot write " + guide.string();
      return false;
    }
  }
  return true;
}

}  // namespace kxw::service
