#pragma once
// The unit of every button assignment: function, parameter 1, 2, 3. Stored in the mouse in
// four byte planes, in backups as four bytes, and re-pointed when macros move.
#include <array>
#include <cstdint>

namespace qkal::device {

struct ButtonRecord {
  uint8_t function = 0;
  uint8_t p1 = 0;
  uint8_t p2 = 0;
  uint8_t p3 = 0;

  friend bool operator==(const ButtonRecord&, const ButtonRecord&) = default;
  std::array<uint8_t, 4> bytes() const { return {function, p1, p2, p3}; }
};

}  // namespace qkal::device
