// RebuildLibrary over a generated Favorite tree: 100 folders of macro files (1,000 and 10,000
// files), built once in a temporary folder. Each run rescans every header, sorts the PC list and
// builds the function and memory lists with every folder expanded.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "macro/MacroFile.h"
#include "macro/MacroItem.h"
#include "macro/MacroLibrary.h"

namespace {

namespace fs = std::filesystem;
using namespace qkal::macro;

constexpr int kFolders = 100;

// One tree per size, removed when the program ends.
class Tree {
 public:
  explicit Tree(int files) {
    root_ = fs::temp_directory_path() / ("qkal_bench_lib_" + std::to_string(::getpid()) + "_" + std::to_string(files));
    fs::remove_all(root_);
    paths_.userDataFolder = root_ / "data";
    paths_.appFolder = root_ / "app";
    fs::create_directories(paths_.appFolder);
    const std::vector<MacroItem> items{MakeMacroItem({0x83, 0x04}), MakeMacroItem({0x88, 0x32}),
                                       MakeMacroItem({0x84, 0x04}), MakeMacroItem({0x89, 0xE8, 0x03})};
    for (int f = 0; f < kFolders; ++f) {
      const fs::path folder = paths_.favoriteRoot() / ("Folder " + std::to_string(f));
      fs::create_directories(folder);
      for (int i = 0; i < files / kFolders; ++i) {
        // Many equal names, so the newest-first order among them is exercised too.
        const std::u16string name = u"Macro " + std::u16string(1, static_cast<char16_t>(u'A' + (i % 26)));
        SaveMacroFile(folder / (std::to_string(1700000000 + f * 1000 + i) + ".mf"), name, 8 + i % 3, items,
                      1700000000 + i);
      }
    }
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const LibraryPaths& paths() const { return paths_; }

 private:
  fs::path root_;
  LibraryPaths paths_;
};

const Tree& treeOf(int files) {
  static std::map<int, Tree> trees;
  auto it = trees.find(files);
  if (it == trees.end()) it = trees.try_emplace(files, files).first;
  return it->second;
}

void BM_RebuildLibrary(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  MacroLibrary library(treeOf(files).paths());
  library.setExpandAll(true);
  for (auto _ : state) {
    library.RebuildLibrary();
    benchmark::DoNotOptimize(library.memoryList().data());
  }
  if (library.pcList().size() != static_cast<size_t>(files + kFolders)) state.SkipWithError("tree not fully listed");
  state.counters["nodes"] = static_cast<double>(library.pcList().size());
}
BENCHMARK(BM_RebuildLibrary)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
