#pragma once
// The desktop's pointer acceleration, as the settings file's acceleration option switches it:
// the three mouse parameters (threshold 1, threshold 2, acceleration; all 0 means "no
// acceleration") and the pointer speed (1 to 20, 10 is the neutral speed).
//
// Implementations: the X server's core pointer control (makeX11PointerAcceleration), GNOME's
// settings (makeGnomePointerAcceleration) and a fake that records what it was told (tests).
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qkal::platform {

struct MouseParameters {
  int threshold1 = 0;
  int threshold2 = 0;
  int acceleration = 0;
  friend bool operator==(const MouseParameters&, const MouseParameters&) = default;
};

inline constexpr MouseParameters kAccelerationOff{0, 0, 0};
inline constexpr MouseParameters kAccelerationOn{4, 12, 2};
inline constexpr int kNeutralPointerSpeed = 10;

class PointerAcceleration {
 public:
  virtual ~PointerAcceleration() = default;
  // False when the desktop offers no pointer control (no display); every call then fails.
  virtual bool available() const = 0;
  // The current parameters; nothing when they cannot be read.
  virtual std::optional<MouseParameters> parameters() = 0;
  // Sets them for the session; false when that failed.
  virtual bool setParameters(const MouseParameters& p) = 0;
  // The pointer speed 1..20; nothing when the desktop has no such setting.
  virtual std::optional<int> pointerSpeed() = 0;
  virtual bool setPointerSpeed(int speed) = 0;
};

// The X server named by $DISPLAY. The core pointer control has an acceleration factor and one
// threshold: a factor above 1 reads as (threshold, 3 x threshold, factor); a factor of 1 or
// less reads as all zero. Setting all zero sets the factor 1/1. The core protocol has no
// pointer speed: pointerSpeed() is nothing and setPointerSpeed() fails. Without a display the
// object reports itself unavailable.
std::unique_ptr<PointerAcceleration> makeX11PointerAcceleration();

// GNOME's mouse settings (schema org.gnome.desktop.peripherals.mouse) through the `gsettings`
// program, `program` being its name or path: the acceleration profile "flat" reads as all zero
// and any other profile as (4, 12, 2); switching on sets "adaptive". The speed -1..1 maps onto
// the pointer speed 1..20 (0 is the neutral 10). Unavailable when the program or the schema is
// missing. Each call runs the program once with a fixed argument list (no shell).
std::unique_ptr<PointerAcceleration> makeGnomePointerAcceleration(const std::string& program = "gsettings");

// The pointer acceleration of this desktop: the X server's pointer control in an X11 session,
// GNOME's settings in a Wayland session that has them; otherwise an object that reports itself
// unavailable.
std::unique_ptr<PointerAcceleration> makeDesktopPointerAcceleration();

// Keeps the values in memory and logs every change.
class FakePointerAcceleration final : public PointerAcceleration {
 public:
  bool present = true;
  MouseParameters current{kAccelerationOn};
  std::optional<int> speed = kNeutralPointerSpeed;  // nothing: the speed cannot be read or set
  std::vector<MouseParameters> parameterWrites;
  std::vector<int> speedWrites;

  bool available() const override { return present; }
  std::optional<MouseParameters> parameters() override {
    if (!present) return std::nullopt;
    return current;
  }
  bool setParameters(const MouseParameters& p) override {
    if (!present) return false;
    current = p;
    parameterWrites.push_back(p);
    return true;
  }
  std::optional<int> pointerSpeed() override { return present ? speed : std::nullopt; }
  bool setPointerSpeed(int s) override {
    if (!present || !speed) return false;
    speed = s;
    speedWrites.push_back(s);
    return true;
  }
};

}  // namespace qkal::platform
