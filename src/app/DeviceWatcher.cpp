#include "app/DeviceWatcher.h"

#include <QtCore/QThread>

#include <cctype>

#include "app/InputReaders.h"
#include "device/DeviceLink.h"
#include "device/Discovery.h"

namespace qkal::app {

namespace {

constexpr int kProgrammingModeWaitMs = 2000;  // after the programming device's notice
constexpr int kAfterProgrammingLoadMs = 100;

std::string lowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

DeviceWatcher::DeviceWatcher(device::DeviceLink& link, const std::atomic<bool>& quitting,
                             const std::atomic<bool>& deviceCurrent, QObject* parent)
    : QObject(parent), link_(link), quitting_(quitting), deviceCurrent_(deviceCurrent) {
  readers_ =
      std::make_unique<InputReaders>(link_.backend(), [this](const std::string& path, std::vector<uint8_t> report) {
        QMetaObject::invokeMethod(
            this, [this, path, report = std::move(report)] { emit inputReport(path, report); }, Qt::QueuedConnection);
      });
  programmingMode_.setSingleShot(true);
  connect(&programmingMode_, &QTimer::timeout, this, [this] {
    if (!quitting_.load()) emit loadWanted(kAfterProgrammingLoadMs);
  });
}

DeviceWatcher::~DeviceWatcher() { stop(); }

void DeviceWatcher::start() {
  hotplug_ = link_.backend().watchHotplug([this](const platform::HotplugEvent& e) {
    if (quitting_.load()) return;
    const bool arrival = e.kind == platform::HotplugEvent::Kind::Arrival;
    QMetaObject::invokeMethod(
        this, [this, arrival, path = e.path] { onHotplug(arrival, path); }, Qt::QueuedConnection);
  });
}

void DeviceWatcher::stop() {
  hotplug_.reset();
  reapArrivals(true);
  if (readers_) readers_->stopAll();
}

void DeviceWatcher::followListed() {
  readPaths_ = link_.devicePaths();
  readers_->follow(readPaths_);
}

void DeviceWatcher::onHotplug(bool arrival, std::string path) {
  if (quitting_.load()) return;
  path = lowerAscii(std::move(path));
  if (!arrival) {
    device::RemoveDevice(link_, path);
    emit deviceRemoved(path);
    return;
  }
  if (device::IsProgrammingModeInterface(link_, path)) {
    if (!deviceCurrent_.load()) programmingMode_.start(kProgrammingModeWaitMs);
    return;
  }
  // A mouse arrives: it is probed on a thread of its own once it has settled.
  reapArrivals(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread t([this, path, done, probeMs = arrivalProbeMs_, loadMs = arrivalLoadMs_] {
    for (int waited = 0; waited < probeMs && !quitting_.load(); waited += 10) QThread::msleep(10);
    if (!quitting_.load() && device::IsCandidatePath(link_, path)) {
      if (!deviceCurrent_.load()) {
        QMetaObject::invokeMethod(
            this, [this, loadMs] { emit loadWanted(loadMs); }, Qt::QueuedConnection);
      } else {
        (void)device::ProbeDevice(link_, path);
        QMetaObject::invokeMethod(
            this, [this] { emit deviceProbed(); }, Qt::QueuedConnection);
      }
    }
    done->store(true);
  });
  arrivals_.push_back({std::move(t), done});
}

void DeviceWatcher::reapArrivals(bool all) {
  for (auto it = arrivals_.begin(); it != arrivals_.end();) {
    if (all || it->done->load()) {
      if (it->thread.joinable()) it->thread.join();
      it = arrivals_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace qkal::app
