#pragma once
// Finding the mice among the system's HID interfaces and keeping the list of attached ones.
#include <cstddef>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "device/Status.h"

namespace qkal::device {

// Walks every present HID interface, fixes a '?' as second path character to '\', and
// probes each candidate. Never clears the list: known paths are refreshed by their probe.
// Returns how many interfaces were accepted in this pass.
size_t EnumerateDevices(DeviceLink& link);

// The cheap filter before the probe (path patterns compared without regard to case, then the
// interface's collection and feature report length).
bool IsCandidatePath(DeviceLink& link, const std::string& path);

// Identifies one interface (vendor and product, identity string, run mode 3, factory table),
// stores its DeviceRecord and appends it to the device list unless present. False when the
// interface is not an accepted mouse or an exchange of the probe failed; the list and the
// record are then left as they were.
bool ProbeDevice(DeviceLink& link, const std::string& path);
// The same; `failure` says which exchange status ended a failed probe (Busy: the mouse kept
// answering busy), Ok when the interface simply is not an accepted mouse.
bool ProbeDevice(DeviceLink& link, const std::string& path, Status& failure);

// Deletes a path from the device list (its record stays).
void RemoveDevice(DeviceLink& link, const std::string& path);

// A copy of list entry `index`; empty when out of range.
std::string DevicePathAt(DeviceLink& link, size_t index);

// Counts the interfaces of the microcontroller in programming mode and stores the counts in
// the link.
ProgrammingModeCounts CountProgrammingModeDevices(DeviceLink& link);
// Whether `path` names an interface of the microcontroller in programming mode, by the vendor
// and product enumeration reports for it (false when it is not listed).
bool IsProgrammingModeInterface(DeviceLink& link, const std::string& path);

// What to tell the user when mice are attached that this user may not open (the paths of
// DeviceLink::deniedInterfaces): which nodes, and the fix (the udev rule of the README). Empty
// when `denied` is.
std::string AccessDeniedHint(const std::vector<std::string>& denied);

// What to tell the user when no mouse could be listed because the attached ones answered busy
// or are held by another program (DeviceLink::busyInterfaces): that the mouse is busy, which interfaces, and what to
// do. Empty when `busy` is.
std::string BusyHint(const std::vector<std::string>& busy);

// Substring search without regard to ASCII case, starting at `from`.
bool containsNoCase(const std::string& text, const std::string& pattern, size_t from = 0);

}  // namespace qkal::device
