// Per-user locations outside the install tree. Each can be overridden by an environment
// variable so that tests (and several users of one machine) never share them.
#pragma once

#include <string>

namespace win {

// A folder that only this user can enter, created on first use with mode 0700:
// "$KXW_RUNTIME_DIR" when set, else "$XDG_RUNTIME_DIR/kxw", else "<temp>/kxw-<uid>".
// An existing folder that belongs to another user, is open to others or is a link is
// refused (empty result).
std::string RuntimeDir();

// Where RuntimeDir looks, whether or not the folder there can be used.
std::string RuntimeDirPath();

// The user's private temporary folder (what the system's temporary path was), created on
// first use with mode 0700: "$KXW_TEMP_DIR" when set (when that folder is open to others,
// the private folder "kxw-<uid>" inside it), else "<RuntimeDir>/temp". Ends without "/";
// empty when no private folder can be had.
std::string TempDir();

// The install folder when the environment names one ("$KXW_INSTALL_DIR"), else empty;
// callers then fall back to the registry or their own folder.
std::string InstallDirOverride();

// The running program's absolute path ("" when unknown).
std::string ProgramPath();

// The folder of the running program (no trailing "/").
std::string ProgramDir();

}  // namespace win
