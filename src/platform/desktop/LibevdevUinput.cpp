// Virtual devices through libevdev: a libevdev description is filled from the device's declaration
// (UinputDeviceSpec) and handed to libevdev_uinput_create_from_device, which opens /dev/uinput itself (managed mode)
// and removes the device again when it is destroyed.
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <cstring>

#include "platform/desktop/Uinput.h"

namespace qkal::platform {

namespace {

struct EvdevFree {
  void operator()(libevdev* d) const { libevdev_free(d); }
};
struct UinputDestroy {
  void operator()(libevdev_uinput* d) const { libevdev_uinput_destroy(d); }
};

class LibevdevDevice final : public UinputDevice {
 public:
  LibevdevDevice(std::unique_ptr<libevdev, EvdevFree> description, libevdev_uinput* device)
      : description_(std::move(description)), device_(device) {}
  bool write(const std::vector<InputEvent>& events) override {
    for (const InputEvent& e : events)
      if (libevdev_uinput_write_event(device_.get(), e.type, e.code, e.value) != 0) return false;
    return true;
  }

 private:
  // The description lives as long as the device and goes after it (members end in reverse order).
  std::unique_ptr<libevdev, EvdevFree> description_;
  std::unique_ptr<libevdev_uinput, UinputDestroy> device_;
};

class LibevdevUinput final : public Uinput {
 public:
  std::unique_ptr<UinputDevice> create(const UinputDeviceSpec& spec, std::string* error) override {
    std::unique_ptr<libevdev, EvdevFree> dev(libevdev_new());
    if (!dev) return fail(error, "libevdev_new failed");
    libevdev_set_name(dev.get(), spec.name.c_str());
    libevdev_set_id_bustype(dev.get(), BUS_VIRTUAL);
    libevdev_set_id_vendor(dev.get(), spec.vendor);
    libevdev_set_id_product(dev.get(), spec.product);
    for (const auto& [type, code] : spec.codes)
      if (libevdev_enable_event_code(dev.get(), type, code, nullptr) != 0)
        return fail(error, "event code " + std::to_string(type) + "/" + std::to_string(code) + " refused");
    for (const AbsAxis& a : spec.axes) {
      input_absinfo info{};
      info.minimum = a.minimum;
      info.maximum = a.maximum;
      info.resolution = a.resolution;
      if (libevdev_enable_event_code(dev.get(), EV_ABS, a.code, &info) != 0)
        return fail(error, "axis " + std::to_string(a.code) + " refused");
    }
    for (unsigned p : spec.properties)
      if (libevdev_enable_property(dev.get(), p) != 0) return fail(error, "property " + std::to_string(p) + " refused");
    libevdev_uinput* out = nullptr;
    const int rc = libevdev_uinput_create_from_device(dev.get(), LIBEVDEV_UINPUT_OPEN_MANAGED, &out);
    if (rc != 0) return fail(error, std::string("/dev/uinput: ") + std::strerror(-rc));
    return std::make_unique<LibevdevDevice>(std::move(dev), out);
  }

 private:
  static std::unique_ptr<UinputDevice> fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  }
};

}  // namespace

std::shared_ptr<Uinput> makeLibevdevUinput() { return std::make_shared<LibevdevUinput>(); }

}  // namespace qkal::platform
