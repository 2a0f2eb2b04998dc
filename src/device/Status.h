#pragma once
// What a device operation reports: success, or which step failed.
#include <string_view>

namespace qkal::device {

enum class [[nodiscard]] Status{
    Ok,
    OpenFailed,       // the interface path could not be opened
    NoFeatureReport,  // the interface has no feature report
    BadReportLength,  // the feature report length is not one this link speaks (9 or 64)
    Busy,             // the device kept its busy bit set through the whole busy poll
    SendFailed,       // the set-feature call failed
    NoReply,          // no usable reply arrived within the reply poll
    BadArgument,      // a length or address outside what the command accepts
    UnknownDevice,    // the path has not been probed, so its generation is unknown
    NotConfirmed,     // the device never echoed the selection value
};

inline bool ok(Status s) { return s == Status::Ok; }

// A short English description for messages ("device busy", ...).
std::string_view describe(Status s);

}  // namespace qkal::device
