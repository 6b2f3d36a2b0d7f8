// The files the control leaves for the reader and the browser: page job files, page markers
// (".lid"), host marker files, and the document pack Index.KXW written by Listrel.
#pragma once

#include <string>
#include <vector>

class _DListrel;

namespace fetchwell {

inline constexpr const char* kIndexFileName = "Index.KXW";

// Writes one line (GBK, ended by CR LF) to `path`, replacing the file. False on failure.
bool WriteOneLine(const std::string& path, const std::string& line);

// The marker beside a finished or replaced page file: file + ".lid", "down end id file".
bool WritePageMarker(const std::string& pageFile);
// A host marker: "down min id file".
bool WriteHostMarker(const std::string& path);

// The one line of a page job file naming `pageFile`.
std::string JobFileLine(const std::string& pageFile);

// Copies the placeholder over `pageFile`, replacing it; a missing placeholder leaves the
// file as it is. False when nothing was copied.
bool CopyPlaceholder(const std::string& placeholder, const std::string& pageFile);

// Writes folder/Index.KXW of `documentType` listing one job file per queue file (in order;
// empty names are left out; each names its file as PagePathInPack does) through the writer,
// then deletes the job files. The writer must
// have had InitOCX for this run. Answers the pack's path.
std::string BuildDocumentPack(_DListrel& writer, const std::string& folder,
                              const std::vector<std::string>& queueFileNames);

}  // namespace fetchwell
