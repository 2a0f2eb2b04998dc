#pragma once
// Interface paths of hidraw nodes in the Windows interface-path form the device link expects:
//   \\?\hid#vid_5a17&pid_0e03&mi_01#hidraw3#{4d1e55b2-f16f-11cf-88cb-001111000030}
// always lower case; "&mi_NN" only for USB interfaces; "&colNN" (from 01) only when the report
// descriptor has several top-level collections, each of which Windows lists as an interface of
// its own. The node name in the third element maps the path back to /dev/hidrawN.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qkal::platform::linux_hid {

// interfaceNumber < 0 leaves out the mi_NN part, collection < 1 the colNN part. `nodeName` is the
// hidraw node ("hidraw3").
std::string makeInterfacePath(uint16_t vendorId, uint16_t productId, int interfaceNumber, int collection,
                              std::string_view nodeName);

// The hidraw node name ("hidraw3") a path names, compared without regard to case; nothing when
// the path has no "#hidrawN#" element.
std::optional<std::string> hidrawNodeName(std::string_view path);

std::string toLower(std::string_view text);

}  // namespace qkal::platform::linux_hid
