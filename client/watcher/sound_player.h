// Playing a sound file without waiting for it: the desktop's sound player (PipeWire's,
// PulseAudio's or ALSA's, the first found on PATH) is started on the file, detached, its
// output discarded. Silent when the file or a player is missing, or when no audio device
// answers the player.
#pragma once

#include <string>

namespace harrowen {

// True when a player was started.
bool PlaySoundFile(const std::string& file);

}  // namespace harrowen
