// The document pack's file type, as the reader registers it at every start and the install
// step registers it for the install tree.
#pragma once

#include <string>

#include "platform/win/file_types.h"

namespace pagrin {

inline win::FileType PackFileType(const std::string& readerProgram) {
  win::FileType type;
  type.extension = ".KXW";
  type.typeId = "KXW.Doc";
  type.typeName = "Tessaly文档";
  type.mimeType = "application/x-kxw";
  type.appName = "Tessaly 阅读器";
  type.program = readerProgram;
  type.printCommands = true;
  return type;
}

}  // namespace pagrin
