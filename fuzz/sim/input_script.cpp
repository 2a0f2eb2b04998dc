// Fuzzes the simulated mouse's input file parser: any text either parses into steps whose values
// lie in their ranges, at times that never decrease, or throws SimSetupError with a one-line
// message naming the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/DeviceSetup.h"
#include "sim/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::sim;
  using A = InputStep::Action;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    int64_t last = 0;
    for (const InputStep& s : parseInputScript(text, "fuzz")) {
      if (s.atMs < last) std::abort();
      last = s.atMs;
      const bool inRange = [&] {
        switch (s.action) {
          case A::Level:
          case A::Profile:
            return s.value >= 0 && s.value <= 4;
          case A::Lift:
            return s.value >= 0 && s.value <= 0xFFFF;
          case A::Snap:
          case A::Scroll:
          case A::Held:
            return s.value == 0 || s.value == 1;
          case A::Tilt:
            return s.value >= -128 && s.value <= 127;
          case A::State:
            return s.value == 0;
          case A::Report:
            return !s.bytes.empty() && s.bytes.size() <= 1024;
        }
        return false;
      }();
      if (!inRange || (s.action != A::Report && !s.bytes.empty())) std::abort();
    }
  } catch (const SimSetupError& e) {
    const std::string what = e.what();
    if (what.rfind("input file fuzz line ", 0) != 0 || what.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
