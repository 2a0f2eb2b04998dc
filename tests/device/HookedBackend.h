#pragma once
// A decorator over another backend that lets a test change what enumeration lists and what an
// interface answers, to reach device behaviour the simulator does not offer by itself.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/HidBackend.h"

namespace qkal::device::testing {

class HookedBackend : public platform::HidBackend {
 public:
  explicit HookedBackend(platform::HidBackend& inner) : inner_(inner) {}

  // Applied to every path enumeration returns.
  std::function<std::string(std::string)> rewritePath;
  // Replaces indexed string reads: (index, inner result) -> result.
  std::function<std::optional<std::vector<uint8_t>>(int, std::optional<std::vector<uint8_t>>)> rewriteString;
  // Called after every successful get-feature with the report read.
  std::function<void(std::span<uint8_t>)> rewriteGet;
  // When it returns true for a report, set-feature fails without reaching the device.
  std::function<bool(std::span<const uint8_t>)> failSet;
  // Extra interfaces enumeration lists (they cannot be opened).
  std::vector<platform::HidInterfaceInfo> extra;
  // Maps a path the test made up back to the inner backend's path when it is opened.
  std::function<std::string(std::string)> innerPath;
  std::vector<std::string> opened;  // read it only when no other thread is opening
  // Presents the simulated devices behind it as real hardware (simulated() answers false).
  bool presentAsReal = false;

  std::vector<platform::HidInterfaceInfo> enumerate() override {
    auto list = inner_.enumerate();
    if (rewritePath)
      for (auto& i : list) i.path = rewritePath(i.path);
    list.insert(list.end(), extra.begin(), extra.end());
    return list;
  }

  std::unique_ptr<platform::HidDevice> open(const std::string& path) override {
    {
      // Several links may open devices from their own threads at once.
      std::lock_guard lock(openedMutex_);
      opened.push_back(path);
    }
    auto dev = inner_.open(innerPath ? innerPath(path) : path);
    if (!dev) return nullptr;
    return std::make_unique<Device>(*this, std::move(dev));
  }
  bool simulated() const override { return !presentAsReal && inner_.simulated(); }
  std::unique_ptr<platform::HidInputStream> openInput(const std::string& path) override {
    return inner_.openInput(path);
  }
  std::unique_ptr<platform::HotplugSubscription> watchHotplug(
      std::function<void(const platform::HotplugEvent&)> cb) override {
    return inner_.watchHotplug(std::move(cb));
  }

 private:
  class Device : public platform::HidDevice {
   public:
    Device(HookedBackend& owner, std::unique_ptr<platform::HidDevice> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    const platform::HidInterfaceInfo& info() const override { return inner_->info(); }
    bool getFeature(std::span<uint8_t> report) override {
      const bool ok = inner_->getFeature(report);
      if (ok && owner_.rewriteGet) owner_.rewriteGet(report);
      return ok;
    }
    bool setFeature(std::span<const uint8_t> report) override {
      if (owner_.failSet && owner_.failSet(report)) return false;
      return inner_->setFeature(report);
    }
    std::optional<std::vector<uint8_t>> indexedString(int index, size_t maxBytes) override {
      auto s = inner_->indexedString(index, maxBytes);
      return owner_.rewriteString ? owner_.rewriteString(index, std::move(s)) : s;
    }
    void cancelIo() override { inner_->cancelIo(); }

   private:
    HookedBackend& owner_;
    std::unique_ptr<platform::HidDevice> inner_;
  };

  platform::HidBackend& inner_;
  std::mutex openedMutex_;
};

}  // namespace qkal::device::testing
