#pragma once
// Addresses of the configuration memory written out by hand from the memory layout, so that the
// tests do not take the addresses they check from the tables of the code under test.
//   Short9: levels at 0x04 + 2l; buttons at 0x30 + 0x60p + b, planes 0x10 apart.
//   Long64: levels at 0x03 + 2l; buttons at 0x40 + 0x80p + b, planes 0x18 apart.
// Level indexes above 4 share the level-4 address.
#include <algorithm>
#include <cstdint>

namespace qkal::device::testing {

inline uint32_t levelAt(bool short9, int level) {
  return (short9 ? 0x04u : 0x03u) + 2u * static_cast<uint32_t>(std::min(level, 4));
}

inline uint32_t buttonAt(bool short9, int profile, int button, int plane) {
  const auto p = static_cast<uint32_t>(profile), b = static_cast<uint32_t>(button), k = static_cast<uint32_t>(plane);
  return short9 ? 0x30u + 0x60u * p + b + 0x10u * k : 0x40u + 0x80u * p + b + 0x18u * k;
}

}  // namespace qkal::device::testing
