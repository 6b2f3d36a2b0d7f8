// The guide files' type (".KXG"), opened by Harrowen: registered at every start and by the
// install step, in the registry store's file-type table and with the desktop.
#pragma once

#include <string>

#include "platform/win/file_types.h"

namespace harrowen {

// `program`: Harrowen's absolute path; `iconFile`: relative to the program's folder.
win::FileType GuideFileType(const std::string& program);

// Writes the type with the table's extra values: "BrowserFlags" 8, "EditFlags" 0x10000 when
// the browser may open such files without asking (else 0), and the icon. Failures are
// ignored; false when anything failed.
[[nodiscard]] bool RegisterGuideFileType(const std::string& extension, const std::string& fileClass,
                                         const std::string& description,
                                         const std::string& iconFile, bool openWithoutPrompt,
                                         const std::string& program);

}  // namespace harrowen
