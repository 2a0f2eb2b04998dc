// Replays a fuzz target without libFuzzer: every file of the given corpus folders, then a
// fixed, seeded series of random and mutated inputs, so each target runs in the normal test
// suite (and under the sanitizers) on any compiler.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path dir(argv[i]);
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

  std::mt19937 rng(12345);
  std::vector<uint8_t> buf;
  for (int round = 0; round < 3000; ++round) {
    if (!seeds.empty() && round % 2 == 0) {
      buf = seeds[rng() % seeds.size()];
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int f = 0; f < flips && !buf.empty(); ++f) {
        switch (rng() % 3) {
          case 0:
            buf[rng() % buf.size()] = static_cast<uint8_t>(rng());
            break;
          case 1:
            buf.resize(rng() % (buf.size() + 1));
            break;
          default:
            buf.insert(buf.begin() + static_cast<long>(rng() % (buf.size() + 1)), static_cast<uint8_t>(rng()));
            break;
        }
      }
    } else {
      buf.resize(rng() % 512);
      for (auto& b : buf) b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() % 16 : rng());
    }
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  std::cout << "replayed " << seeds.size() << " corpus files and 3000 generated inputs\n";
  return 0;
}
