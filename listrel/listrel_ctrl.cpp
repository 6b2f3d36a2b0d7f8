/*
 * Implements the Listrel control by forwarding its calls to a PackWriter that lives from InitOCX
 * to the end of StratDoFile. Calls made while no run is open are ignored, and StratDoFile then
 * answers an empty log.
 */
#include "listrel/listrel_ctrl.h"

#include <cmath>

namespace listrel {

void* CListrelCtrl::QueryInterface(std::string_view iid) {
  return com::SameGuid(iid, _DListrel::kIid) ? static_cast<_DListrel*>(this) : nullptr;
}

// A new InitOCX drops any unfinished run; the first argument is not used.
std::int32_t CListrelCtrl::InitOCX(const std::string&, const std::string& Par2,
                                   const std::string& Par3, const std::string& Par4) {
  worker_ = std::make_unique<PackWriter>(Par2, Par3, Par4);
  return 0;
}

// Calls outside the order (no InitOCX first) are ignored: there is no run to add to.
std::int32_t CListrelCtrl::SetDoInfo(const std::string& strDoFileName, float fZoomBn,
                                     const std::string&, const std::string&) {
  if (!worker_) return 0;
  // Values that are not finite, or whose magnitude reaches 2e9, become 0, which keeps the int cast
  // defined. Other values are truncated toward zero, so 360.7 gives 360 and -1.5 gives -1.
  const bool representable = std::isfinite(fZoomBn) && std::fabs(fZoomBn) < 2.0e9f;
  worker_->SetOutput(strDoFileName, representable ? static_cast<int>(std::trunc(fZoomBn)) : 0);
  return 0;
}

std::int32_t CListrelCtrl::AddSingFileName(const std::string& strFileName, const std::string&,
                                           const std::string&) {
  if (worker_) worker_->AddFile(strFileName);
  return 0;
}

std::string CListrelCtrl::StratDoFile(const std::string&, const std::string&, std::int32_t*) {
  if (!worker_) return {};
  std::string log = worker_->Run();
  // The run ends after one pack; another pack needs a new InitOCX.
  worker_.reset();
  return log;
}

}  // namespace listrel
