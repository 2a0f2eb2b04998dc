#include "device/InputCollections.h"

#include <algorithm>
#include <cctype>

namespace qkal::device {

namespace {

bool samePath(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool IsInputCollection(const platform::HidInterfaceInfo& info) {
  return (info.usagePage == kShort9InputUsagePage || info.usagePage == kLong64InputUsagePage) &&
         info.usage == kInputCollectionUsage;
}

std::vector<std::string> FindInputCollections(const std::vector<platform::HidInterfaceInfo>& present,
                                              const std::string& mousePath) {
  std::vector<std::string> out;
  const auto mouse = std::find_if(present.begin(), present.end(),
                                  [&](const platform::HidInterfaceInfo& i) { return samePath(i.path, mousePath); });
  if (mouse == present.end()) return out;
  if (mouse->containerId.empty()) {
    if (IsInputCollection(*mouse)) out.push_back(mouse->path);
    return out;
  }
  for (const auto& info : present) {
    if (info.containerId == mouse->containerId && IsInputCollection(info)) out.push_back(info.path);
  }
  return out;
}

}  // namespace qkal::device
