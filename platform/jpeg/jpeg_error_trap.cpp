#include "platform/jpeg/jpeg_error_trap.h"

#include <jerror.h>

namespace jpeg {
namespace {

[[noreturn]] void JumpBack(j_common_ptr info) {
  auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
  (*info->err->format_message)(info, trap->message);
  std::longjmp(trap->jump, 1);
}

// Warnings (level -1) are counted; a file that ends before its picture does is an error,
// since a page file may still be arriving. Trace messages (level >= 0) are dropped.
void OnMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  if (info->err->msg_code == JWRN_JPEG_EOF) JumpBack(info);
  ++info->err->num_warnings;
}

}  // namespace

jpeg_error_mgr* InstallErrorTrap(ErrorTrap& trap) {
  jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
  manager->error_exit = &JumpBack;
  manager->emit_message = &OnMessage;
  return manager;
}

}  // namespace jpeg
