#pragma once
// The HID backend of Linux: hidraw nodes found through libudev, feature reports through the
// hidraw ioctls, input reports by reading the node, indexed strings through libusb and hot-plug
// through a udev monitor. Paths take the Windows interface-path form (see HidPath.h).
//
// open() and openInput() accept only a path whose node still belongs to the device the path
// names, so a node number the kernel reuses for another device after an unplug does not reach it.
// watchHotplug() returns nullptr when no udev monitor can be created. Its callback runs on the
// subscription's own thread, which the subscription's destructor joins: do not destroy the
// subscription from inside the callback.
//
// Like Windows, the backend lists an interface whose report descriptor has several top-level
// collections once per collection ("&col01", "&col02" in the path), each with the usage and
// feature report length of that collection; all of them reach the same hidraw node.
//
// A node of ours that another program holds (open refused with EBUSY) is listed as busy, one
// this user may not open as accessDenied.
#include <functional>
#include <memory>

#include "platform/hid/HidBackend.h"

namespace qkal::platform {

// Opens a device node as open(2) does: a descriptor, or -1 with errno set.
using NodeOpener = std::function<int(const char* node, int flags)>;

// `openNode` stands in for open(2) on the hidraw nodes (tests make it fail as a held node does);
// empty: open(2).
std::unique_ptr<HidBackend> makeLinuxHidBackend(NodeOpener openNode = {});

}  // namespace qkal::platform
