// Writing a pack through the Listrel control against copying the same files into one file
// with cat, and the scrambler's throughput on one core.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "common/scramble.h"
#include "listrel/listrel_interface.h"
#include "platform/com/com.h"

// Passed to posix_spawnp, so cat inherits this process's environment.
extern char** environ;

namespace {

constexpr int kPages = 300;
// 300 × 358,400 = 107,520,000 bytes, about 102.5 MiB.
constexpr std::size_t kPageSize = 350 * 1024;  // about 100 MB in all

// A temporary folder of 300 page files. The generator is seeded with 7, so every run writes the
// same bytes, and it moves on for each page, so the pages differ from one another.
struct PageFiles {
  std::filesystem::path folder;
  std::vector<std::string> files;

  PageFiles() {
    char pattern[] = "/tmp/kxw-bench-XXXXXX";
    folder = mkdtemp(pattern);
    std::mt19937 random(7);
    std::vector<char> bytes(kPageSize);
    for (int i = 0; i < kPages; ++i) {
      for (auto& b : bytes) b = static_cast<char>(random());
      auto path = folder / ("page" + std::to_string(i) + ".djvu");
      std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
      files.push_back(path.string());
    }
  }
  // Removes the folder with everything in it, including out.KXW, out.cat and the registry file.
  ~PageFiles() { std::filesystem::remove_all(folder); }
};

// Built on first use and shared by the pack and cat benchmarks, so the files are written only
// once.
PageFiles& Pages() {
  static PageFiles pages;
  return pages;
}

// Every iteration initialises the control again and adds all 300 files before StratDoFile, so
// those calls are part of the measured time.
void BM_ListrelPack(benchmark::State& state) {
  auto& pages = Pages();
  setenv("KXW_REGISTRY_FILE", (pages.folder / "registry.reg").c_str(), 1);
  com::RegisterLibrary(LISTREL_LIBRARY);
  com::Object object = com::CreateInstance("LISTREL.ListrelCtrl.1");
  auto* listrel = com::As<_DListrel>(object.get());
  if (!listrel) {
    state.SkipWithError("Listrel cannot be created");
    return;
  }
  const std::string out = (pages.folder / "out.KXW").string();
  for (auto _ : state) {
    listrel->InitOCX("", "", "", "");
    listrel->SetDoInfo(out, 360.0f, "", "");
    for (const auto& f : pages.files) listrel->AddSingFileName(f, "", "");
    benchmark::DoNotOptimize(listrel->StratDoFile("", "", nullptr));
  }
  // Counts the input bytes, so the pack and cat throughputs compare directly.
  state.SetBytesProcessed(state.iterations() * kPages * static_cast<int64_t>(kPageSize));
}
BENCHMARK(BM_ListrelPack)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CatFiles(benchmark::State& state) {
  auto& pages = Pages();
  const std::string out = (pages.folder / "out.cat").string();
  std::vector<char*> argv;
  std::string cat = "cat";
  argv.push_back(cat.data());
  for (auto& f : pages.files) argv.push_back(f.data());
  argv.push_back(nullptr);
  // File descriptor 1 is opened on out with O_TRUNC for every spawn, so each run overwrites the
  // last one's output.
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ);
    int status;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  state.SetBytesProcessed(state.iterations() * kPages * static_cast<int64_t>(kPageSize));
}
BENCHMARK(BM_CatFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_ScrambleBytes(benchmark::State& state) {
  // 16 << 20 = 16,777,216 bytes of input, seeded with 1, scrambled into a separate buffer.
  std::vector<std::uint8_t> in(16 << 20), out(16 << 20);
  std::mt19937 random(1);
  for (auto& b : in) b = static_cast<std::uint8_t>(random());
  for (auto _ : state) {
    kxw::ScrambleInto(in.data(), out.data(), in.size(), 100);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_ScrambleBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
