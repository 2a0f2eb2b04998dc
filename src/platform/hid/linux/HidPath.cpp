#include "platform/hid/linux/HidPath.h"

#include <cstdio>

namespace qkal::platform::linux_hid {

namespace {

// The HID device-interface class; Windows puts it at the end of every HID interface path.
constexpr std::string_view kHidInterfaceClass = "{4d1e55b2-f16f-11cf-88cb-001111000030}";
constexpr std::string_view kNodePrefix = "hidraw";

bool isHidrawName(std::string_view name) {
  if (name.size() <= kNodePrefix.size() || name.substr(0, kNodePrefix.size()) != kNodePrefix) return false;
  for (char c : name.substr(kNodePrefix.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string toLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string makeInterfacePath(uint16_t vendorId, uint16_t productId, int interfaceNumber, int collection,
                              std::string_view nodeName) {
  char part[24];
  std::snprintf(part, sizeof part, "vid_%04x&pid_%04x", vendorId, productId);
  std::string path = "\\\\?\\hid#";
  path += part;
  if (interfaceNumber >= 0) {
    std::snprintf(part, sizeof part, "&mi_%02x", interfaceNumber & 0xFF);
    path += part;
  }
  if (collection >= 1) {
    std::snprintf(part, sizeof part, "&col%02x", collection & 0xFF);
    path += part;
  }
  path += '#';
  path += toLower(nodeName);
  path += '#';
  path += kHidInterfaceClass;
  return path;
}

std::optional<std::string> hidrawNodeName(std::string_view path) {
  const std::string lower = toLower(path);
  size_t start = 0;
  while (start <= lower.size()) {
    size_t end = lower.find('#', start);
    if (end == std::string::npos) end = lower.size();
    const std::string_view element = std::string_view(lower).substr(start, end - start);
    // Only an element between two '#' is a node name; the first holds "\\?\hid", the last the class.
    if (start > 0 && end < lower.size() && isHidrawName(element)) return std::string(element);
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace qkal::platform::linux_hid
