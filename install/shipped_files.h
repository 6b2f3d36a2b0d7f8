// The small files that a tree ships beside the programs and that the client opens by name:
// the guide type's icon System/KXWDoc.ico, the login animation's ND1.ico to ND5.ico, the
// notice sound default/Tssound.wav, and the download centre's advertising configuration
// TBGGConfig.ini with its local page and the service's. The pictures are drawn and the sound is
// generated here, at install time. Needs a Qt GUI application for the pictures.
#pragma once

#include <string>

namespace install {

inline constexpr int kAnimationFrames = 5;

// Writes each file into the tree unless it exists (what the user changed stays). The empty
// string, else the error.
std::string WriteShippedFiles(const std::string& root);

// A short notice tone as a WAV file (16-bit mono PCM): its bytes.
std::string NoticeSound();

}  // namespace install
