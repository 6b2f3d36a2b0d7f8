// The reader's temporary folder for render cache files: "FKXWTemp" inside the user's private
// temporary folder. It is emptied for every document and at the close command.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace pagrin {

// win::TempDir() + "/FKXWTemp", or empty (said once on the standard error) when the user
// has no private temporary folder.
std::string ReaderTempFolder();

// Makes `folder` a real folder of this user (mode 0700): whatever else stands at that path,
// a symbolic link included, is removed first. False when it cannot be made.
bool PrepareFolder(const std::string& folder);

// Deletes the files directly inside `folder`: sub-folders stay, symbolic links are removed
// as links. Nothing happens when the path is empty or is not itself a real folder (a link
// to a folder is not followed).
void EmptyFolder(const std::string& folder);

// Empties the render cache folder without making its caller wait for the deletion of large
// files: the folder is renamed to a sibling of its own and made again, empty, at once; the
// files of the renamed one are deleted on the sweeper's thread (and the folder with them when
// nothing else is left in it). A folder that cannot be renamed is emptied in place. Folders
// set aside by a reader that ended before its sweeper was done are deleted too, once.
class FolderSweeper {
 public:
  FolderSweeper();
  // Deletes what is still waiting, then ends the thread.
  ~FolderSweeper();
  FolderSweeper(const FolderSweeper&) = delete;
  FolderSweeper& operator=(const FolderSweeper&) = delete;

  // Leaves `folder` an empty real folder of this user (see PrepareFolder); false when it
  // cannot be made.
  bool EmptyAndPrepare(const std::string& folder);
  // Returns once every folder handed over is deleted.
  void Wait();

 private:
  void Loop();
  // Hands over the folders beside `folder` that a reader no longer running set aside.
  void TakeLeftovers(const std::string& folder);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  bool running_ = false;
  bool stopping_ = false;
  int renamed_ = 0;
  bool leftoversTaken_ = false;
  std::thread thread_;  // last: started once the rest is ready
};

}  // namespace pagrin
