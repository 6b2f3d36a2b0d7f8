// Sample issues for a demonstration run of the stand-in: today's announced issues as document
// packs of readable DjVu pages (a masthead and text lines drawn with Qt, encoded by c44), each
// with its guide in the data folder's "guides/" folder.
//
//   <data>/issues/<key>.KXW    the pack, served as it is by the stand-in's folder
//   <data>/guides/<key>.KXG    a file download of the pack from `base`
//
// Called on the main thread before anything else uses Qt: it needs a QGuiApplication for its
// fonts and makes one (offscreen) when there is none.
#pragma once

#include <filesystem>
#include <string>

namespace kxw::service {

// Writes the samples when the data folder's "guides/" folder holds no file; true when the
// folder already had guides or the samples were written. `base` is "http://host:port".
// On failure, `error` says why; no guide is written for a pack that could not be made.
bool WriteSampleIssues(const std::filesystem::path& dataFolder, const std::string& base,
                       std::string& error);

}  // namespace kxw::service
