// The Listrel control's automation interface, for hosts that create it by class id
// (com::CreateInstance) and reach it with com::As<_DListrel>.
//
// Calling order: InitOCX, then SetDoInfo and up to 10,000 AddSingFileName, then StratDoFile,
// which writes the pack and answers the log of the run. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace listrel {

inline constexpr const char* kControlClsid = "{97905852-80CC-4797-BB2E-BFB46190BB6A}";
inline constexpr const char* kControlProgId = "LISTREL.ListrelCtrl.1";

// Dispatch ids of the methods.
enum DispId : int { kInitOCX = 1, kSetDoInfo = 2, kStratDoFile = 3, kAddSingFileName = 4 };

}  // namespace listrel

class _DListrel {
 public:
  static constexpr const char* kIid = "{BC9B4C87-1C99-436F-9EF3-340736C18168}";

  // Starts a new run. Par2 is the type word ("PDF", "JPG", "MUPDF", "GIF", "BMP"; any other
  // word means DjVu pages inside the pack); Par3 and Par4 go into two header texts.
  virtual std::int32_t InitOCX(const std::string& Par1, const std::string& Par2,
                               const std::string& Par3, const std::string& Par4) = 0;
  // The pack to write and its initial zoom in percent.
  virtual std::int32_t SetDoInfo(const std::string& strDoFileName, float fZoomBn,
                                 const std::string& Par1, const std::string& Par2) = 0;
  // Writes the pack; answers the run's log.
  virtual std::string StratDoFile(const std::string& Par1, const std::string& Par2,
                                  std::int32_t* bRetuYN) = 0;
  // Lists one more file (a page file, or a page job file naming one).
  virtual std::int32_t AddSingFileName(const std::string& strFileName, const std::string& Par1,
                                       const std::string& Par2) = 0;

 protected:
  ~_DListrel() = default;
};
