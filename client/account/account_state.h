// The account state of the main window: the account fields of the last reply, the query block
// built from them and written whole to default/linepar.dat each time, and what a check, a
// log-off or the new-issue watcher change in the window (caption, tray tip, reload of
// channel 0). Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/account/query_block.h"

namespace harrowen {

inline constexpr char kWelcomeCaption[] = "欢迎使用Tessaly--";
inline constexpr char kLoggedOffCaption[] = "欢迎使用Tessaly--2011正式版V2.0";

class AccountState {
 public:
  // All required: the state checks them where it is built.
  struct Hooks {
    std::function<void(const std::string&)> setCaption;
    std::function<void(const std::string&)> setTrayTip;  // at most 63 characters
    // Reloads channel 0 when the portal is shown and channel 0 is current.
    std::function<void()> reloadChannel0;
  };

  AccountState(std::string installDir, Hooks hooks);

  // A valid reply: the fields, caption, tray tip, block and reload of channel 0.
  void ApplyAccountReply(const std::string& reply);
  // Log-off: fields 0-3 emptied, the anonymous caption and tray tip, block and reload.
  void ClearAccountReply();
  // r1 from the new-issue watcher (no reload).
  void UpdateWatchParam(const std::string& value);
  // The block the portal start-up built and wrote, taken over for the later rebuilds.
  void AdoptBlock(const std::string& block, const std::string& usid);
  // The check at start-up: fields, caption and tray tip only when the reply is valid.
  void ApplyStartReply(const std::string& reply);

  const std::string& LinePar() const { return linePar_; }
  const std::vector<std::string>& AccountFields() const { return fields_; }
  std::string LineParFile() const { return installDir_ + "/default/linepar.dat"; }

 private:
  void TakeFields(const std::string& reply);
  void ShowAccount();
  void RebuildBlock();

  std::string installDir_;
  Hooks hooks_;
  std::vector<std::string> fields_;
  std::string linePar_;
  std::string usid_;
};

}  // namespace harrowen
