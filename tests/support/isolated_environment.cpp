// Linked into every test program: before any test runs, points every location the system
// uses (home, registry file, runtime folder, temporary folder, install folder) at a fresh
// private folder, and removes that folder when the program ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/test_folder.h"

namespace {

class IsolatedEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = kxw::test::MakeTempFolder("kxw-test-");
    auto sub = [&](const char* name) {
      auto path = root_ / name;
      std::filesystem::create_directories(path);
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
      return path.string();
    };
    setenv("HOME", sub("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", sub("home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", sub("home/.local/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", sub("runtime").c_str(), 1);
    setenv("KXW_REGISTRY_FILE", (root_ / "registry.reg").c_str(), 1);
    setenv("KXW_RUNTIME_DIR", sub("runtime/kxw").c_str(), 1);
    setenv("KXW_TEMP_DIR", sub("temp").c_str(), 1);
    setenv("KXW_INSTALL_DIR", sub("install").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::filesystem::path root_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new IsolatedEnvironment);

}  // namespace
