// Deleting the files of a task whatever state it is in: running, paused, suspended by the
// piece window, or ended with its files kept.
#pragma once

#include <string>
#include <vector>

namespace swarmlet {

// Deletes `files` (full paths; those already gone count as deleted), then every folder
// between a file and `folder` that is left empty (a torrent's top folder). True when none of
// the files exists any more.
bool DeleteTaskFiles(const std::vector<std::string>& files, const std::string& folder);

}  // namespace swarmlet
