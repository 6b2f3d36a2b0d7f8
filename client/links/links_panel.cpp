/*
 * Builds the links panel inside Panel24: a row of two buttons, plus an editor (checkable list,
 * edits and buttons) that shows only when the panel is open. Links load into both the list and the
 * popup menu. An edit finished with "<< 完成" becomes pendingText_. TrySave writes it to the links
 * file, first creating an unsent marker, and then posts the file to the service. The marker is
 * removed once the post succeeds. Opening the channel saves any such edit before fetching, so that
 * a fetch never overwrites an edit the service has not taken.
 */
#include "client/links/links_panel.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "client/base/harrowen_texts.h"
#include "client/base/required_hooks.h"
#include "client/links/file_transfer.h"
#include "client/links/links_log.h"
#include "client/requests/file_functions.h"
#include "common/codepage.h"
#include "platform/win/message_box.h"

namespace harrowen {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QPushButton* Button(const char* text, QWidget* parent) {
  return new QPushButton(QString::fromUtf8(text), parent);
}

}  // namespace

// saveAddress is required, and openPage may be empty. Panel24 gets a margin-free vertical layout
// only when it has none. The panel starts collapsed.
LinksPanel::LinksPanel(QWidget* panel24, Hooks hooks)
    : QWidget(panel24), Panel24(panel24), hooks_(std::move(hooks)) {
  RequireHooks("LinksPanel", {{"saveAddress", bool(hooks_.saveAddress)}});
  if (!Panel24->layout()) (new QVBoxLayout(Panel24))->setContentsMargins(0, 0, 0, 0);
  Panel24->layout()->addWidget(this);
  BuildWidgets();
  SetOpen(false);
}

void LinksPanel::BuildWidgets() {
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(4, 2, 4, 2);
  rows->setSpacing(2);
  auto* top = new QHBoxLayout;
  suiButton6 = Button("报纸杂志收藏夹", this);
  suiButton7 = Button("添加链接>>", this);
  top->addWidget(suiButton6);
  top->addWidget(suiButton7);
  top->addStretch(1);
  rows->addLayout(top);

  editor_ = new QWidget(this);
  rows->addWidget(editor_, 1);
  auto* grid = new QGridLayout(editor_);
  grid->setContentsMargins(0, 0, 0, 0);
  suiCheckListBox1 = new QListWidget(editor_);
  grid->addWidget(suiCheckListBox1, 0, 0, 4, 1);
  suiButton10 = Button("设为默认", editor_);
  suiButton9 = Button("删除", editor_);
  suiButton11 = Button("删除全部", editor_);
  grid->addWidget(suiButton10, 0, 1);
  grid->addWidget(suiButton9, 1, 1);
  grid->addWidget(suiButton11, 2, 1);
  // The two edits each on a row of their own, so that they keep a width to type in beside
  // the portal's narrow channel area.
  auto* edits = new QGridLayout;
  suiEdit1 = new QLineEdit(editor_);
  suiEdit2 = new QLineEdit(editor_);
  suiButton8 = Button("添加", editor_);
  suiButton12 = Button("<< 完成", editor_);
  edits->addWidget(new QLabel(QStringLiteral("名称:"), editor_), 0, 0);
  edits->addWidget(suiEdit1, 0, 1);
  edits->addWidget(suiButton8, 0, 2);
  edits->addWidget(new QLabel(QStringLiteral("链接:"), editor_), 1, 0);
  edits->addWidget(suiEdit2, 1, 1);
  edits->addWidget(suiButton12, 1, 2);
  edits->setColumnStretch(1, 1);
  grid->addLayout(edits, 4, 0, 1, 2);

  suiPopupMenu3 = new QMenu(this);
  suiPopupMenu3->setToolTipsVisible(true);

  const std::pair<QPushButton*, void (LinksPanel::*)()> clicks[] = {
      {suiButton6, &LinksPanel::suiButton6Click},   {suiButton7, &LinksPanel::suiButton7Click},
      {suiButton8, &LinksPanel::suiButton8Click},   {suiButton9, &LinksPanel::suiButton9Click},
      {suiButton10, &LinksPanel::suiButton10Click}, {suiButton11, &LinksPanel::suiButton11Click},
      {suiButton12, &LinksPanel::suiButton12Click}};
  for (const auto& [button, handler] : clicks)
    connect(button, &QPushButton::clicked, this, [this, handler = handler] { (this->*handler)(); });
}

void LinksPanel::SetOpen(bool open) {
  // Collapsed, only the button row remains. Opening resizes Panel24 itself to make room for the
  // editor.
  Panel24->setFixedHeight(open ? kLinksPanelOpen : kLinksPanelCollapsed);
  editor_->setVisible(open);
}

std::vector<std::string> LinksPanel::ListEntries() const {
  std::vector<std::string> entries;
  for (int i = 0; i < suiCheckListBox1->count(); ++i)
    entries.push_back(suiCheckListBox1->item(i)->text().toStdString());
  return entries;
}

void LinksPanel::OpenLinksChannel(const std::string& fetchAddress) {
  Panel24->show();
  // An edit the service has not taken yet goes first: fetching now would overwrite it.
  TrySave([this, fetchAddress] {
    // An edit still unsaved after TrySave (write or post failed) is shown as it stands and no
    // fetch runs.
    if (SavePending()) return ShowLinks();
    // On failure the file stays as it was.
    request_ = DownloadToFile(fetchAddress, hooks_.linksFile,
                              [this, fetchAddress](bool saved, const std::string& cause) {
                                if (!saved)
                                  qCDebug(lcLinks) << "the links list from" << fetchAddress.c_str()
                                                   << "was not fetched:" << cause.c_str();
                                // Runs whether or not the fetch saved, so the list on disk is
                                // shown either way.
                                ShowLinks();
                              });
  });
}

void LinksPanel::ShowLinks() {
  Reload();
  // Showing the links also opens the first link's page.
  if (LinkCount() > 0) PopuZdyClick(0);
}

void LinksPanel::LoadLinks(const std::string& path) {
  SetOpen(false);
  LoadText(kxw::FromGbk(ReadTextFile(path)));
}

// Rebuilds the list and the menu from scratch. Each menu action captures its own index into
// LinkItems, which stays valid until the next load replaces both.
void LinksPanel::LoadText(const std::string& text) {
  suiCheckListBox1->clear();
  suiPopupMenu3->clear();  // deletes the items it owns
  LinkItems = ParseLinks(text);
  for (size_t i = 0; i < LinkItems.size(); ++i) {
    QAction* item = suiPopupMenu3->addAction(Q(LinkItems[i].name));
    item->setToolTip(Q(LinkItems[i].address));
    item->setStatusTip(Q(LinkItems[i].address));
    connect(item, &QAction::triggered, this, [this, i] { PopuZdyClick(int(i)); });
    AddListEntry(LinkItems[i].entry);
  }
}

void LinksPanel::Reload() {
  // Text not yet written to the file wins over the file, so a failed save still shows the edit.
  if (pendingText_) {
    SetOpen(false);
    LoadText(*pendingText_);
  } else {
    LoadLinks(hooks_.linksFile);
  }
}

void LinksPanel::AddListEntry(const std::string& entry) {
  auto* line = new QListWidgetItem(Q(entry), suiCheckListBox1);
  // Rows are checkable and start unchecked; the buttons act on the current row, not on the checks.
  line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
  line->setCheckState(Qt::Unchecked);
}

void LinksPanel::PopuZdyClick(int index) {
  // Indexes come from menu actions or from 0, and are checked against LinkItems in case the list
  // changed.
  if (index < 0 || index >= LinkCount() || !hooks_.openPage) return;
  hooks_.openPage(LinkItems[size_t(index)].address);
}

void LinksPanel::suiButton6Click() { suiPopupMenu3->popup(QCursor::pos()); }

void LinksPanel::suiButton7Click() { SetOpen(true); }

void LinksPanel::suiButton8Click() {
  const std::string name = suiEdit1->text().toStdString();
  const std::string address = suiEdit2->text().toStdString();
  if (!LinkEntryIsSafe(name, address)) {
    win::ShowMessage(
        {kHintTitle, kLinkRefused, win::MessageButtons::kOk, win::MessageIcon::kWarning},
        Panel24->window());
    return;
  }
  AddListEntry(LinkEntry(name, address));
  suiEdit1->clear();  // ready for the next link
  suiEdit2->clear();
}

void LinksPanel::suiButton9Click() {
  const int row = suiCheckListBox1->currentRow();
  if (row >= 0) delete suiCheckListBox1->takeItem(row);
}

void LinksPanel::suiButton10Click() {
  const int row = suiCheckListBox1->currentRow();
  // Row 0 is already the default and -1 means no selection; either leaves the order as it is.
  if (row <= 0) return;
  suiCheckListBox1->insertItem(0, suiCheckListBox1->takeItem(row));
  suiCheckListBox1->setCurrentRow(0);
}

void LinksPanel::suiButton11Click() { suiCheckListBox1->clear(); }

void LinksPanel::suiButton12Click() {
  SetOpen(false);
  // The list as edited becomes the pending text, and the links file is only replaced by TrySave.
  pendingText_ = LinksText(ListEntries());
  TrySave(nullptr);
  // Runs right after the write; the post may still be under way, and the marker keeps the edit
  // unsent until it succeeds.
  Reload();
}

// Unsent means either text not yet written or a written file whose post has not succeeded.
bool LinksPanel::SavePending() const { return pendingText_.has_value() || MarkedUnsent(); }

bool LinksPanel::MarkedUnsent() const {
  std::error_code ignored;
  return std::filesystem::exists(UnsentMarker(), ignored);
}

std::string LinksPanel::UnsentMarker() const { return hooks_.linksFile + kUnsentSuffix; }

void LinksPanel::TrySave(std::function<void()> then) {
  // Cancels any fetch or post still running, so a stale reply cannot overwrite or unmark the file.
  request_.Cancel();
  const auto done = [then] {
    if (then) then();
  };
  if (pendingText_) {
    // The marker goes first: a file that holds an edit is never taken for the service's list.
    if (!SaveTextFile(UnsentMarker(), "") ||
        !SaveTextFile(hooks_.linksFile, kxw::ToGbk(*pendingText_))) {
      qCDebug(lcLinks) << "the edited links were not written to" << hooks_.linksFile.c_str();
      return done();
    }
    pendingText_.reset();
  }
  if (!MarkedUnsent()) return done();
  const std::string address = hooks_.saveAddress();
  // Without a save address there is nowhere to post, so the marker is dropped and the written file
  // counts as the list.
  if (address.empty()) {
    std::error_code ignored;
    std::filesystem::remove(UnsentMarker(), ignored);
    return done();
  }
  request_ = PostFileForm(hooks_.linksFile, address, "",
                          [this, address, done](bool posted, const std::string& cause) {
                            // Only a successful post clears the marker. On failure it stays, and
                            // the next TrySave posts the file again.
                            if (posted) {
                              std::error_code ignored;
                              std::filesystem::remove(UnsentMarker(), ignored);
                            } else {
                              qCDebug(lcLinks) << "the links list was not saved to"
                                               << address.c_str() << ":" << cause.c_str();
                            }
                            done();
                          });
}

}  // namespace harrowen
