#include "device/Status.h"

namespace qkal::device {

std::string_view describe(Status s) {
  switch (s) {
    case Status::Ok:
      return "ok";
    case Status::OpenFailed:
      return "cannot open the device";
    case Status::NoFeatureReport:
      return "the device has no feature report";
    case Status::BadReportLength:
      return "unexpected feature report length";
    case Status::Busy:
      return "the device stayed busy";
    case Status::SendFailed:
      return "sending to the device failed";
    case Status::NoReply:
      return "the device did not answer";
    case Status::BadArgument:
      return "address or length out of range";
    case Status::UnknownDevice:
      return "unknown device";
    case Status::NotConfirmed:
      return "the device did not confirm the selection";
  }
  return "unknown error";
}

}  // namespace qkal::device
