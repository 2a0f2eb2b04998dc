#pragma once
// Where a mouse sends its state and event reports: a vendor collection that is not always the
// interface the configuration travels on. The Short9 mice configure through their mouse
// collection (mi_00) and report through a vendor collection of page 0xFF23 on another
// interface; the Long64 mice do both through their 0xFF18 collection on mi_01.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid/HidBackend.h"

namespace qkal::device {

inline constexpr uint16_t kShort9InputUsagePage = 0xFF23;
inline constexpr uint16_t kLong64InputUsagePage = 0xFF18;
inline constexpr uint16_t kInputCollectionUsage = 0x0001;

// True for a top-level collection of usage page 0xFF23 or 0xFF18, usage 0x0001.
bool IsInputCollection(const platform::HidInterfaceInfo& info);

// The input collections of the device `mousePath` belongs to, from the enumeration `present`:
// every interface of the same physical device (same containerId) that IsInputCollection
// accepts, in enumeration order. When the backend cannot tell the device (empty containerId),
// only the mouse's own interface, if it is one. Empty when `mousePath` is not in `present`.
// Paths are compared without regard to ASCII case.
std::vector<std::string> FindInputCollections(const std::vector<platform::HidInterfaceInfo>& present,
                                              const std::string& mousePath);

}  // namespace qkal::device
