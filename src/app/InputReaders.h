#pragma once
// Reads the unsolicited input reports (state and event reports) of every listed mouse: one
// thread per interface, each handing its reports to a sink. The sink runs on the reader's
// thread; the controller posts from there to the window thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/HidBackend.h"

namespace qkal::app {

class InputReaders {
 public:
  using Sink = std::function<void(const std::string& path, std::vector<uint8_t> report)>;

  InputReaders(platform::HidBackend& backend, Sink sink);
  ~InputReaders();  // stops every reader
  InputReaders(const InputReaders&) = delete;
  InputReaders& operator=(const InputReaders&) = delete;

  // Reads exactly the interfaces of `paths`: starts readers for new ones, stops the others.
  void follow(const std::vector<std::string>& paths);
  void stopAll();
  std::vector<std::string> paths() const;

 private:
  struct Reader;
  platform::HidBackend& backend_;
  Sink sink_;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Reader>> readers_;
};

}  // namespace qkal::app
