/*
 * Counts the users of poppler's process-wide globalParams under one mutex. The first use creates
 * the parameters, or only adds the Chinese fonts when they already exist, and installs the error
 * sink. The last use destroys them, but only when they were created here.
 */
#include "platform/pdf2/poppler_globals.h"

#include <GlobalParams.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/pdf2/cjk_fonts.h"
#include "platform/pdf2/engine_errors.h"
#include "platform/win/user_paths.h"

namespace pdf2 {
namespace {

constexpr const char* kSystemEncodingData = "/usr/share/poppler";

std::mutex& GlobalsMutex() {
  static std::mutex mutex;
  return mutex;
}

int users = 0;           // guarded by GlobalsMutex
// Like users, read and written only under GlobalsMutex.
bool ownParams = false;  // the parameters were created here, so they are destroyed here

}  // namespace

std::string EncodingDataFolder(const std::string& programDir) {
  if (!programDir.empty()) {
    const std::filesystem::path beside = std::filesystem::path(programDir) / "data";
    std::error_code ignored;
    // A missing folder, a file named data or a path that cannot be examined all fall through to
    // the system folder.
    if (std::filesystem::is_directory(beside, ignored)) return beside.string();
  }
  return kSystemEncodingData;
}

void loadEncodingDataAndCjkFonts() {
  const std::string folder = EncodingDataFolder(win::ProgramDir());
  globalParams = std::make_unique<GlobalParams>(folder.c_str());
  RegisterCjkDisplayFonts();
}

PopplerGlobalsUse::PopplerGlobalsUse() {
  std::lock_guard lock(GlobalsMutex());
  if (users < 1) {
    if (!globalParams) {
      loadEncodingDataAndCjkFonts();
      ownParams = true;
    } else {
      // Parameters created elsewhere are left in place and never destroyed here, but still receive
      // the Chinese fonts.
      RegisterCjkDisplayFonts();
    }
    InstallEngineErrorSink();
  }
  ++users;
}

PopplerGlobalsUse::~PopplerGlobalsUse() {
  std::lock_guard lock(GlobalsMutex());
  --users;
  if (users < 1 && ownParams) {
    globalParams.reset();
    ownParams = false;
  }
}

int PopplerGlobalsUsers() {
  std::lock_guard lock(GlobalsMutex());
  return users;
}

bool PopplerGlobalsExist() {
  std::lock_guard lock(GlobalsMutex());
  return globalParams != nullptr;
}

}  // namespace pdf2
