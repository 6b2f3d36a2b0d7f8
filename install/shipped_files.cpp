/*
 * Produces the small files the client opens by name and writes them into the install tree. Each
 * path is paired with a function that draws or generates its content only when it is written.
 * WriteShippedFiles walks the list in order, skips any path that already exists, makes the parent
 * folders, and stops at the first writer that answers an error. The icons are painted with
 * QPainter into 32-pixel ARGB images and saved as ICO. The sound is a WAV file built byte by byte.
 */
#include "install/shipped_files.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

#include "client/base/service_addresses.h"
#include "common/codepage.h"

namespace install {
namespace {

namespace fs = std::filesystem;

constexpr int kIconSize = 32;
// Each tone lasts 22050 / 8 = 2756 samples, about an eighth of a second.
constexpr int kSampleRate = 22050;

// The guide type's icon: a page with a downward arrow.
QImage GuideIcon() {
  QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(52, 98, 168));
  painter.setBrush(QColor(236, 242, 250));
  painter.drawRect(5, 2, 21, 27);
  painter.setBrush(QColor(255, 160, 40));
  painter.setPen(Qt::NoPen);
  // Seven points: a shaft from x 11 to 20 reaching down to y 16, shoulders out to x 7 and 24, and
  // the tip at (15.5, 25).
  const QPointF arrow[] = {{11, 10}, {20, 10}, {20, 16}, {24, 16}, {15.5, 25}, {7, 16}, {11, 16}};
  painter.drawPolygon(arrow, 7);
  return image;
}

// Frame `frame` of the login animation: a ring of dots with one lit.
QImage AnimationFrame(int frame) {
  QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int dot = 0; dot < kAnimationFrames; ++dot) {
    // The dots are spread evenly from the top of the circle; the -π/2 moves dot 0 from three
    // o'clock to twelve. With 5 frames the dots sit 72 degrees apart.
    const double angle = 2 * M_PI * dot / kAnimationFrames - M_PI / 2;
    painter.setBrush(dot == frame ? QColor(255, 160, 40) : QColor(180, 196, 220));
    // Centre (16, 16), ring radius 10 and dot radius 4 keep every dot between pixels 2 and 30,
    // inside the 32-pixel image.
    painter.drawEllipse(QPointF(16 + 10 * std::cos(angle), 16 + 10 * std::sin(angle)), 4, 4);
  }
  return image;
}

// Appends the low `bytes` bytes of `value`, least significant first; for example, 0x1234 with 2
// bytes appends 0x34 and then 0x12.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The format is forced to ICO rather than taken from the file's suffix.
std::string WritePicture(const fs::path& file, const QImage& image) {
  return image.save(QString::fromStdString(file.string()), "ICO") ? std::string()
                                                                  : "cannot write " + file.string();
}

std::string WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  // flush() returns the stream, whose state reflects both the open and the write.
  return out.flush() ? std::string() : "cannot write " + file.string();
}

}  // namespace

std::string NoticeSound() {
  // Two short tones, rising, each faded in and out.
  std::string samples;
  for (const double frequency : {660.0, 880.0}) {
    const int count = kSampleRate / 8;
    for (int i = 0; i < count; ++i) {
      // Half a sine period over each tone: 0 at the start, 1 in the middle and near 0 at the end,
      // so each tone fades in and out.
      const double envelope = std::sin(M_PI * i / count);
      // The 0.4 scale keeps the peak at 40% of full scale, so value * 32767 stays within int16.
      const double value = 0.4 * envelope * std::sin(2 * M_PI * frequency * i / kSampleRate);
      // Converting through int16 and then uint16 keeps the two's-complement bits of negative
      // samples for PutLittleEndian.
      PutLittleEndian(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)),
                      2);
    }
  }
  std::string wav = "RIFF";
  // The RIFF size counts everything after this field: the 4-byte WAVE tag, the 24-byte fmt chunk
  // with its header and the 8-byte data header make 36, plus the sample bytes.
  PutLittleEndian(wav, static_cast<std::uint32_t>(36 + samples.size()), 4);
  wav += "WAVEfmt ";
  PutLittleEndian(wav, 16, 4);               // format block size
  PutLittleEndian(wav, 1, 2);                // PCM
  PutLittleEndian(wav, 1, 2);                // mono
  PutLittleEndian(wav, kSampleRate, 4);      // samples a second
  // 22050 mono samples of 2 bytes each make 44100 bytes a second.
  PutLittleEndian(wav, kSampleRate * 2, 4);  // bytes a second
  PutLittleEndian(wav, 2, 2);                // bytes a sample
  PutLittleEndian(wav, 16, 2);               // bits a sample
  wav += "data";
  PutLittleEndian(wav, static_cast<std::uint32_t>(samples.size()), 4);
  return wav + samples;
}

std::string WriteShippedFiles(const std::string& root) {
  const fs::path tree(root);
  std::vector<std::pair<fs::path, std::function<std::string(const fs::path&)>>> files = {
      {tree / "System" / "KXWDoc.ico",
       [](const fs::path& file) { return WritePicture(file, GuideIcon()); }},
      {tree / "default" / "Tssound.wav",
       [](const fs::path& file) { return WriteBytes(file, NoticeSound()); }},
      {tree / "TBGGConfig.ini",
       [](const fs::path& file) {
         // The service's page, on the host that the first run's server line names; the
         // local page until it has come.
         return WriteBytes(
             file, std::string("[MAIN]\r\nPage=default\\TBGGPage.htm\r\nTimeUrl=http://") +
                       harrowen::kPlaceholderPageHost + "/portal/ad/tbdown.htm\r\nDisp=1\r\n");
       }},
      {tree / "default" / "TBGGPage.htm",
       [](const fs::path& file) {
         // The page text is converted to GBK before it is written.
         return WriteBytes(file, kxw::ToGbk("<html><body style=\"margin:4px;background:#eef3fa;"
                                            "font:12px sans-serif\">下载中心：下载的刊物在"
                                            "“我的刊物”中阅读。</body></html>"));
       }},
  };
  // Adds ND1.ico to ND5.ico: each file number is frame + 1, and each lambda captures its own frame
  // by value, so each file lights a different dot.
  for (int frame = 0; frame < kAnimationFrames; ++frame)
    files.emplace_back(
        tree / ("ND" + std::to_string(frame + 1) + ".ico"),
        [frame](const fs::path& file) { return WritePicture(file, AnimationFrame(frame)); });
  for (const auto& [file, write] : files) {
    std::error_code error;
    // symlink_status makes a link count as existing even when its target is missing, so a link is
    // never written through. If the status cannot be read, exists answers false and the file is
    // written.
    if (fs::exists(fs::symlink_status(file, error))) continue;
    // The error is ignored; a folder that cannot be made shows up as the writer's "cannot write"
    // error.
    fs::create_directories(file.parent_path(), error);
    // Stops at the first failure, so the files after it in the list are not written.
    if (std::string failed = write(file); !failed.empty()) return failed;
  }
  return {};
}

}  // namespace install
