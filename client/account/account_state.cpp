/*
 * Keeps the account fields of the last reply and shows them as the window's caption and tray tip.
 * It rebuilds the query block from fields 0-2 and writes the block to linepar.dat. Each change
 * runs in a fixed order: the fields first, then what shows them, then the block, then the reload
 * of channel 0 for a login or log-off. AdoptBlock has to come first so that the rebuilds start
 * from the portal's block.
 */
#include "client/account/account_state.h"

#include <QString>

#include "client/account/account_check.h"
#include "client/account/account_log.h"
#include "client/base/required_hooks.h"
#include "client/requests/file_functions.h"
#include "common/text_ops.h"

namespace harrowen {
namespace {

std::string TrayTip(const std::string& text) {
  // QString::left counts UTF-16 units, not bytes, so a long Chinese name is cut to the hook's
  // limit of 63.
  return QString::fromStdString(text).left(63).toStdString();
}

}  // namespace

AccountState::AccountState(std::string installDir, Hooks hooks)
    : installDir_(std::move(installDir)), hooks_(std::move(hooks)), fields_(kAccountFieldCount) {
  RequireHooks("AccountState", {{"setCaption", bool(hooks_.setCaption)},
                                {"setTrayTip", bool(hooks_.setTrayTip)},
                                {"reloadChannel0", bool(hooks_.reloadChannel0)}});
}

void AccountState::AdoptBlock(const std::string& block, const std::string& usid) {
  usid_ = usid;
  linePar_ = block;
}

void AccountState::TakeFields(const std::string& reply) {
  // Fields 0-3 always start empty, so a shorter reply cannot leave an earlier name in them;
  // SplitText is given kAccountFieldCount as its limit.
  for (size_t i = 0; i < 4; ++i) fields_[i].clear();
  // Fields the reply does not reach keep the values of the last reply that had them.
  const std::vector<std::string> parts =
      kxw::SplitText(reply, kAccountFieldSeparator, kAccountFieldCount);
  for (size_t i = 0; i < parts.size(); ++i) fields_[i] = parts[i];
}

void AccountState::ShowAccount() {
  hooks_.setCaption(kWelcomeCaption + fields_[2]);
  hooks_.setTrayTip(TrayTip(fields_[2]));
}

void AccountState::RebuildBlock() {
  linePar_ = RebuildQueryBlock(linePar_, fields_[0], fields_[1], fields_[2]);
  // A failed write is only traced; linePar_ keeps the new block all the same.
  if (!WriteTextFile(linePar_, LineParFile()))
    qCDebug(lcAccount) << "the query block was not saved; the pages get it all the same";
}

void AccountState::ApplyAccountReply(const std::string& reply) {
  // An empty reply changes nothing: no fields, caption, block or reload.
  if (reply.empty()) return;
  TakeFields(reply);
  ShowAccount();
  RebuildBlock();
  hooks_.reloadChannel0();
}

void AccountState::ClearAccountReply() {
  for (size_t i = 0; i < 4; ++i) fields_[i].clear();
  hooks_.setCaption(kLoggedOffCaption);
  hooks_.setTrayTip(TrayTip("Tessaly ID:" + usid_));
  RebuildBlock();
  hooks_.reloadChannel0();
}

void AccountState::UpdateWatchParam(const std::string& value) {
  // An empty value leaves field 0 and the block as they are.
  if (value.empty()) return;
  fields_[0] = value;
  RebuildBlock();
}

void AccountState::ApplyStartReply(const std::string& reply) {
  // The fields are cleared even when the reply is empty, but the caption and tray tip stay
  // unchanged, and neither a rebuild nor a reload follows.
  for (size_t i = 0; i < 4; ++i) fields_[i].clear();
  if (reply.empty()) return;
  TakeFields(reply);
  ShowAccount();
}

}  // namespace harrowen
