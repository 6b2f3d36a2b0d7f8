/*
 * Describes the guide files' type and registers it. GuideFileType fills a win::FileType with fixed
 * names for a program. RegisterGuideFileType overrides the extension, class and description,
 * registers the type, then writes the class's extra values and its icon.
 */
#include "client/base/guide_file_type.h"

#include <filesystem>

#include "platform/win/registry.h"

namespace harrowen {

win::FileType GuideFileType(const std::string& program) {
  win::FileType type;
  type.extension = ".KXG";
  type.typeId = "KXWDownFile";
  type.typeName = "Tessaly文档";
  type.mimeType = "application/x-kxg";
  type.appName = "Tessaly";
  type.program = program;
  return type;
}

bool RegisterGuideFileType(const std::string& extension, const std::string& fileClass,
                           const std::string& description, const std::string& iconFile,
                           bool openWithoutPrompt, const std::string& program) {
  win::FileType type = GuideFileType(program);
  type.extension = extension;
  type.typeId = fileClass;
  type.typeName = description;
  // Each later write still runs after a failure; ok only records whether all of them succeeded.
  bool ok = win::RegisterFileType(type);
  using win::Hive;
  using win::Registry;
  ok &= Registry::WriteNumber(Hive::ClassesRoot, fileClass, "BrowserFlags", 8);
  ok &= Registry::WriteNumber(Hive::ClassesRoot, fileClass, "EditFlags",
                              openWithoutPrompt ? 0x10000u : 0u);
  // The icon value is the program's folder plus iconFile, quoted: program /opt/h/Harrowen with
  // icon k.ico gives "/opt/h/k.ico".
  const std::string folder = std::filesystem::path(program).parent_path().string() + "/";
  ok &= Registry::WriteText(Hive::ClassesRoot, fileClass + "\\DefaultIcon", "",
                            "\"" + folder + iconFile + "\"");
  return ok;
}

}  // namespace harrowen
