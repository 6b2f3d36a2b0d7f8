/*
 * Starts the first player from kPlayers that is found on PATH, detached, on the file, with all its
 * streams on the null device.
 */
#include "client/watcher/sound_player.h"

#include <QProcess>
#include <QStandardPaths>

#include <filesystem>

namespace harrowen {
namespace {

constexpr const char* kPlayers[] = {"pw-play", "paplay", "aplay"};

}  // namespace

bool PlaySoundFile(const std::string& file) {
  std::error_code error;
  if (file.empty() || !std::filesystem::is_regular_file(file, error)) return false;
  for (const char* name : kPlayers) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (program.isEmpty()) continue;
    QProcess player;
    player.setProgram(program);
    player.setArguments({QString::fromStdString(file)});
    player.setStandardInputFile(QProcess::nullDevice());
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(QProcess::nullDevice());
    // Only the first player found is tried: if its start fails, the result is false and the next
    // player is not tried.
    return player.startDetached();
  }
  return false;
}

}  // namespace harrowen
