#include "platform/jpeg/jpeg_codec.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/jpeg/jpeg_error_trap.h"

namespace jpeg {
namespace {

// A progressive file codes its picture in a handful of scans (ten from the usual encoders).
// One of thousands of tiny scans costs a pass over every block of the picture per scan, all
// inside the library's start of the decompression: such a file is refused.
constexpr int kMaxScans = 500;

// Everything a library run touches lives here, outside the function that calls setjmp, so
// that nothing of value sits in that function's locals when the library jumps back.
struct DecodeJob {
  ErrorTrap trap;
  jpeg_decompress_struct info;
  jpeg_progress_mgr progress{};
  bool readingRows = false;  // the scans are read; the stop is asked between rows
  FILE* file = nullptr;
  RowOrder order = RowOrder::kTopDown;
  bool headerOnly = false;
  std::int64_t fileBytes = 0;
  const DecodeOptions* options = nullptr;
  DecodedJpeg* picture = nullptr;
  std::vector<JSAMPLE> inkRow;  // one row of CMYK samples
};

struct EncodeJob {
  ErrorTrap trap;
  jpeg_compress_struct info;
  FILE* file = nullptr;
  const QImage* image = nullptr;  // Format_RGB888
  int quality = 100;
  const std::function<bool()>* stop = nullptr;
};

bool IsInk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// CMYK samples to blue, green, red. Adobe's files hold the ink inverted (255 = no ink).
void InkToBgr(const JSAMPLE* ink, std::uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x, ink += 4, bgr += 3) {
    int c = ink[0], m = ink[1], y = ink[2], k = ink[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    bgr[0] = static_cast<std::uint8_t>(y * k / 255);
    bgr[1] = static_cast<std::uint8_t>(m * k / 255);
    bgr[2] = static_cast<std::uint8_t>(c * k / 255);
  }
}

bool AllocatePicture(DecodeJob& job, int width, int height) {
  DecodedJpeg& picture = *job.picture;
  picture.width = width;
  picture.height = height;
  picture.stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  if (width <= 0 || height <= 0 || picture.stride > kMaxDecodedBytes / height) return false;
  picture.size = picture.stride * static_cast<std::size_t>(height);
  picture.pixels.reset(new (std::nothrow) std::uint8_t[picture.size]());
  return picture.pixels != nullptr;
}

// Whether the file can hold the picture it declares: its first scan codes every block of
// its components, and a Huffman code takes at least one bit. Arithmetic coding can take
// less, so such files are let through (the decode's scale and pixel bound still hold).
bool DataCanHoldPicture(const jpeg_decompress_struct& info, std::int64_t fileBytes) {
  if (info.arith_code) return true;
  std::int64_t blocks = 0;
  for (int i = 0; i < info.comps_in_scan; ++i) {
    const jpeg_component_info* component = info.cur_comp_info[i];
    if (!component) continue;
    blocks += std::int64_t{component->width_in_blocks} * component->height_in_blocks;
  }
  return fileBytes * 8 >= blocks;
}

// Called by the library as it reads the scans: too many scans, or a stop, end the decode.
void WatchScans(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  const auto* job = static_cast<const DecodeJob*>(info->client_data);
  const std::function<bool()>& stop = job->options->stop;
  if (info->input_scan_number > kMaxScans || (!job->readingRows && stop && stop()))
    (*common->err->error_exit)(common);
}

bool RunDecode(DecodeJob* job) {
  if (setjmp(job->trap.jump)) return false;
  jpeg_create_decompress(&job->info);
  jpeg_stdio_src(&job->info, job->file);
  jpeg_read_header(&job->info, TRUE);
  if (!DataCanHoldPicture(job->info, job->fileBytes)) return false;
  if (job->headerOnly) {
    job->picture->width = static_cast<int>(job->info.image_width);
    job->picture->height = static_cast<int>(job->info.image_height);
    return true;
  }
  const bool ink = IsInk(job->info.jpeg_color_space);
  job->info.out_color_space = ink ? JCS_CMYK : JCS_EXT_BGR;
  const DecodeOptions& options = *job->options;
  const int eighths = ChooseScaleEighths(
      static_cast<int>(job->info.image_width), static_cast<int>(job->info.image_height),
      options.wantedWidth, options.wantedHeight, options.maxPixels);
  if (eighths == 0) return false;
  job->info.scale_num = static_cast<unsigned>(eighths);
  job->info.scale_denom = 8;
  job->info.client_data = job;
  job->progress.progress_monitor = &WatchScans;
  job->info.progress = &job->progress;
  jpeg_start_decompress(&job->info);
  const int width = static_cast<int>(job->info.output_width);
  const int height = static_cast<int>(job->info.output_height);
  if (!AllocatePicture(*job, width, height)) return false;
  if (ink) job->inkRow.resize(static_cast<std::size_t>(width) * 4);
  const bool inverted = job->info.saw_Adobe_marker;
  job->readingRows = true;
  while (job->info.output_scanline < job->info.output_height) {
    if (options.stop && job->info.output_scanline % 16 == 0 && options.stop()) return false;
    const int y = static_cast<int>(job->info.output_scanline);
    const int memoryRow = job->order == RowOrder::kBottomUp ? height - 1 - y : y;
    std::uint8_t* row = job->picture->pixels.get() + job->picture->stride * memoryRow;
    JSAMPROW target = ink ? job->inkRow.data() : row;
    if (jpeg_read_scanlines(&job->info, &target, 1) != 1) return false;
    if (ink) InkToBgr(job->inkRow.data(), row, width, inverted);
  }
  jpeg_finish_decompress(&job->info);
  return true;
}

bool Decode(const std::string& path, bool headerOnly, RowOrder order, DecodedJpeg& picture,
            const DecodeOptions& options) {
  FILE* file = fopen(path.c_str(), "rbe");
  if (!file) return false;
  struct stat st {};
  if (fstat(fileno(file), &st) != 0) {
    fclose(file);
    return false;
  }
  DecodeJob job;
  job.fileBytes = static_cast<std::int64_t>(st.st_size);
  job.options = &options;
  std::memset(&job.info, 0, sizeof job.info);
  job.info.err = InstallErrorTrap(job.trap);
  job.file = file;
  job.order = order;
  job.headerOnly = headerOnly;
  job.picture = &picture;
  const bool ok = RunDecode(&job);
  jpeg_destroy_decompress(&job.info);
  fclose(file);
  if (!ok) picture = DecodedJpeg{};
  return ok;
}

bool RunEncode(EncodeJob* job) {
  if (setjmp(job->trap.jump)) return false;
  jpeg_create_compress(&job->info);
  jpeg_stdio_dest(&job->info, job->file);
  job->info.image_width = static_cast<JDIMENSION>(job->image->width());
  job->info.image_height = static_cast<JDIMENSION>(job->image->height());
  job->info.input_components = 3;
  job->info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&job->info);
  jpeg_set_quality(&job->info, job->quality, TRUE);
  jpeg_start_compress(&job->info, TRUE);
  while (job->info.next_scanline < job->info.image_height) {
    if (*job->stop && job->info.next_scanline % 16 == 0 && (*job->stop)()) return false;
    JSAMPROW row =
        const_cast<JSAMPLE*>(job->image->constScanLine(static_cast<int>(job->info.next_scanline)));
    jpeg_write_scanlines(&job->info, &row, 1);
  }
  jpeg_finish_compress(&job->info);
  return true;
}

// Writes the compressed image to an open file; false on any error of the library or of
// the file.
bool Encode(const QImage& rgb, FILE* file, int quality, const std::function<bool()>& stop) {
  EncodeJob job;
  job.stop = &stop;
  std::memset(&job.info, 0, sizeof job.info);
  job.info.err = InstallErrorTrap(job.trap);
  job.file = file;
  job.image = &rgb;
  job.quality = std::clamp(quality, 1, 100);
  const bool ok = RunEncode(&job);
  jpeg_destroy_compress(&job.info);
  return ok && fflush(file) == 0 && !ferror(file);
}

}  // namespace

int ChooseScaleEighths(int width, int height, int wantedWidth, int wantedHeight,
                       std::int64_t maxPixels) {
  if (width <= 0 || height <= 0) return 0;
  // The output of n/8 is the size times n / 8, rounded up.
  const auto scaled = [](int size, int eighths) { return (std::int64_t{size} * eighths + 7) / 8; };
  int eighths = 8;
  if (wantedWidth > 0 && wantedHeight > 0) {
    eighths = 1;
    while (eighths < 8 &&
           (scaled(width, eighths) < wantedWidth || scaled(height, eighths) < wantedHeight)) {
      ++eighths;
    }
  }
  while (eighths > 0 && scaled(width, eighths) * scaled(height, eighths) > maxPixels) --eighths;
  return eighths;
}

bool ReadJpegSize(const std::string& path, int& width, int& height) {
  DecodedJpeg header;
  if (!Decode(path, /*headerOnly=*/true, RowOrder::kTopDown, header, DecodeOptions{})) return false;
  if (header.width <= 0 || header.height <= 0) return false;
  width = header.width;
  height = header.height;
  return true;
}

bool DecodeJpegFile(const std::string& path, RowOrder order, DecodedJpeg& picture,
                    const DecodeOptions& options) {
  return Decode(path, /*headerOnly=*/false, order, picture, options);
}

bool EncodeJpegFile(const QImage& image, const std::string& path, int quality,
                    const std::function<bool()>& stop) {
  if (image.isNull()) return false;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  if (rgb.isNull()) return false;
  // Written beside the target and renamed over it, so that the target is never half
  // written (it may be the source being converted in place).
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  bool ok = Encode(rgb, file, quality, stop);
  ok = (fclose(file) == 0) && ok;
  if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace jpeg
