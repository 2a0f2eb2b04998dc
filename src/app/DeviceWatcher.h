#pragma once
// Follows the mice that come and go and the reports they send by themselves. Hot-plug notices
// arrive on a thread of the backend's, an arriving mouse is probed on a short thread of its own
// once it has settled, and the input reports of every listed mouse are read by one thread per
// input collection; all of them reach the window thread only by posting to this object, which
// then emits its signals there.
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/HidBackend.h"

namespace qkal::device {
class DeviceLink;
}

namespace qkal::app {

class InputReaders;

class DeviceWatcher : public QObject {
  Q_OBJECT
 public:
  // `quitting` and `deviceCurrent` (a mouse is loaded) are read from every thread.
  DeviceWatcher(device::DeviceLink& link, const std::atomic<bool>& quitting, const std::atomic<bool>& deviceCurrent,
                QObject* parent = nullptr);
  ~DeviceWatcher() override;

  // How long an arrival settles before it is probed, and how long after that a mouse that
  // arrived while none was loaded is loaded (tests shorten them).
  void setArrivalWaits(int probeMs, int loadMs) {
    arrivalProbeMs_ = probeMs;
    arrivalLoadMs_ = loadMs;
  }
  // Subscribes to the hot-plug notices.
  void start();
  // Ends the subscription, joins the probe threads and stops the input readers.
  void stop();
  // Reads the input reports of exactly the mice listed now.
  void followListed();
  const std::vector<std::string>& readPaths() const { return readPaths_; }

 signals:
  // A mouse left; `path` (lower case) is already gone from the link's list.
  void deviceRemoved(const std::string& path);
  // A load should run in `delayMs`: a mouse arrived while none was loaded, or the
  // microcontroller left programming mode some time ago.
  void loadWanted(int delayMs);
  // A mouse that arrived beside the loaded one was probed (and listed when it is a Q-KAL).
  void deviceProbed();
  // A report the mouse `path` (its listed path) sent by itself.
  void inputReport(const std::string& path, const std::vector<uint8_t>& report);

 private:
  void onHotplug(bool arrival, std::string path);
  void reapArrivals(bool all);

  device::DeviceLink& link_;
  const std::atomic<bool>& quitting_;
  const std::atomic<bool>& deviceCurrent_;
  std::unique_ptr<platform::HotplugSubscription> hotplug_;
  std::unique_ptr<InputReaders> readers_;
  std::vector<std::string> readPaths_;
  int arrivalProbeMs_ = 300;
  int arrivalLoadMs_ = 1000;
  struct Arrival {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Arrival> arrivals_;
  // The programmed microcontroller comes back as a mouse a while after programming mode ends.
  QTimer programmingMode_;
};

}  // namespace qkal::app
