#pragma once
// Reads the unsolicited input reports (state and event reports) of every listed mouse. A mouse
// sends them through its vendor input collections (see device/InputCollections.h), which need
// not be the interface it is configured through: one thread per input collection, each handing
// its reports to a sink under the path of the mouse they belong to. The sink runs on the
// reader's thread; the controller posts from there to the window thread.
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
  // `mousePath` is the listed (configuration) path of the mouse that sent the report.
  using Sink = std::function<void(const std::string& mousePath, std::vector<uint8_t> report)>;

  InputReaders(platform::HidBackend& backend, Sink sink);
  ~InputReaders();  // stops every reader
  InputReaders(const InputReaders&) = delete;
  InputReaders& operator=(const InputReaders&) = delete;

  // Reads exactly the input collections of the mice `mousePaths` (found among the present
  // interfaces at this call): starts readers for new ones, stops the others.
  void follow(const std::vector<std::string>& mousePaths);
  void stopAll();
  // The input collections read now.
  std::vector<std::string> paths() const;

 private:
  struct Reader;
  platform::HidBackend& backend_;
  Sink sink_;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Reader>> readers_;
};

}  // namespace qkal::app
