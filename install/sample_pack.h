// The sample issue that a new install tree carries, so that the reader has something to
// open before the first download: a few newspaper pages drawn here, encoded as DjVu with
// DjVuLibre's c44, and packed by the Listrel control.
#pragma once

#include <string>

namespace install {

// The sample pack's name in the download folder; its file name gives the publication
// name, the issue date and the issue id.
inline constexpr const char* kSamplePackName = "样刊2026-12-13A01.KXW";

// Writes `folder`/kSamplePackName unless it exists. Needs a QGuiApplication, the Listrel
// control registered, and c44 on the PATH. Answers an error text, empty on success.
std::string WriteSamplePack(const std::string& folder, int pages = 4);

}  // namespace install
