/*
 * Builds the sample pack. Each page is drawn with QPainter into a temporary PPM file, converted to
 * DjVu by running c44, and listed with the Listrel control, which packs all the listed files when
 * StratDoFile runs. The control is driven in a fixed order: InitOCX, then SetDoInfo with the
 * target, then one AddSingFileName per page, then StratDoFile. An existing target is left
 * untouched, and success means the target file exists after the run.
 */
#include "install/sample_pack.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>

#include "listrel/listrel_interface.h"
#include "platform/com/com.h"

namespace install {
namespace {

// Pixel size of every drawn page; c44 is told 150 dpi below, so the page keeps its A4 size.
constexpr int kPageWidth = 1240;  // A4 at 150 dpi
constexpr int kPageHeight = 1754;

// Draws page `number` of `pageCount` with a masthead, a rule, a line with the page counter, a
// headline naming the page, and three columns of body text.
QImage DrawPage(int number, int pageCount) {
  QImage page(kPageWidth, kPageHeight, QImage::Format_RGB888);
  page.fill(QColor(250, 248, 240));
  QPainter painter(&page);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QString family = "WenQuanYi Zen Hei";

  painter.setPen(QColor(160, 20, 20));
  painter.setFont(QFont(family, 64, QFont::Bold));
  painter.drawText(QRect(0, 60, kPageWidth, 140), Qt::AlignCenter, "样刊晨报");
  painter.fillRect(QRect(80, 210, kPageWidth - 160, 6), QColor(160, 20, 20));

  painter.setPen(Qt::black);
  painter.setFont(QFont(family, 18));
  painter.drawText(QRect(80, 225, kPageWidth - 160, 50), Qt::AlignLeft | Qt::AlignVCenter,
                   "2026年12月13日  星期日");
  painter.drawText(QRect(80, 225, kPageWidth - 160, 50), Qt::AlignRight | Qt::AlignVCenter,
                   QString("第 %1 版 / 共 %2 版").arg(number).arg(pageCount));

  painter.setFont(QFont(family, 40, QFont::Bold));
  painter.drawText(QRect(80, 320, kPageWidth - 160, 120), Qt::AlignLeft | Qt::TextWordWrap,
                   QString("第%1版要闻：阅读器可在下载途中逐版打开刊物").arg(number));

  const QString paragraph =
      "本期样刊由安装程序生成，用于演示阅读器的翻页、缩放、剪报和打印功能。"
      "刊物以文档包的形式下载，前两版到达后即可开始阅读，其余各版随下载进度陆续显示。";
  painter.setFont(QFont(family, 17));
  // (1240 - 160 - 2 * 40) / 3 = 333 pixels: this leaves an 80-pixel margin on each side and two
  // 40-pixel gutters between the three columns.
  const int columnWidth = (kPageWidth - 160 - 2 * 40) / 3;
  for (int column = 0; column < 3; ++column) {
    // The columns start at x = 80, 453 and 826, and each runs from y = 500 down to 100 pixels
    // above the bottom edge.
    QRect box(80 + column * (columnWidth + 40), 500, columnWidth, kPageHeight - 600);
    QString text;
    // The paragraph is repeated nine times so that each column is filled to its box.
    for (int i = 0; i < 9; ++i) text += paragraph;
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  }
  painter.fillRect(QRect(80, kPageHeight - 90, kPageWidth - 160, 2), QColor(120, 120, 120));
  return page;
}

}  // namespace

std::string WriteSamplePack(const std::string& folder, int pages) {
  const std::filesystem::path target = std::filesystem::path(folder) / kSamplePackName;
  // An existing pack is kept whatever it holds, so a later install never rewrites it.
  if (std::filesystem::exists(target)) return {};
  std::error_code error;
  // The error is ignored; a folder that cannot be made shows up later through the final existence
  // check.
  std::filesystem::create_directories(folder, error);

  // Holds the intermediate PPM and DjVu files. QTemporaryDir removes it with its contents when
  // `work` goes out of scope, which is after StratDoFile has read them.
  QTemporaryDir work;
  if (!work.isValid()) return "no temporary folder";
  com::Object object = com::CreateInstance(listrel::kControlProgId);
  auto* listrel = com::As<_DListrel>(object.get());
  if (!listrel) return "the Listrel control is not registered";

  // Starts a run; without it the control ignores SetDoInfo and AddSingFileName.
  listrel->InitOCX("", "", "", "");
  // The zoom value reaches the writer truncated to the integer 360.
  listrel->SetDoInfo(target.string(), 360.0f, "", "");
  for (int number = 1; number <= pages; ++number) {
    const QString image = work.filePath(QString("page%1.ppm").arg(number));
    const QString djvu = work.filePath(QString("page%1.djvu").arg(number));
    if (!DrawPage(number, pages).save(image, "PPM")) return "cannot draw a sample page";
    QProcess c44;
    c44.start("c44", {"-dpi", "150", image, djvu});
    // Each page gets up to two minutes. A timeout, a crash or a nonzero exit abandons the whole
    // pack and answers c44's standard error.
    if (!c44.waitForFinished(120000) || c44.exitStatus() != QProcess::NormalExit ||
        c44.exitCode() != 0) {
      return "c44 failed: " + c44.readAllStandardError().toStdString();
    }
    listrel->AddSingFileName(djvu.toStdString(), "", "");
  }
  // Packs the listed pages into the target and ends the run. The returned log is used only in the
  // error text.
  const std::string log = listrel->StratDoFile("", "", nullptr);
  if (!std::filesystem::exists(target)) return "the sample pack was not written:" + log;
  return {};
}

}  // namespace install
