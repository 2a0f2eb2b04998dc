#include "cli/WatchCommand.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/CommandWords.h"
#include "device/DeviceLink.h"
#include "device/DeviceSettings.h"
#include "device/InputCollections.h"
#include "device/InputReports.h"
#include "device/Models.h"

namespace qkal::cli {

namespace {

using SteadyClock = std::chrono::steady_clock;

using device::kDpiPerStep;
constexpr int kSliceMs = 50;  // the longest single read, so that every collection is looked at in turn
constexpr double kLongestTimeoutS = 1e6;

struct WatchOptions {
  bool json = false;
  int count = 0;         // 0: no limit
  double timeoutS = -1;  // < 0: no limit
};

// One input collection of the mouse; `stream` is null once it is gone for good.
struct Collection {
  std::string path;
  std::unique_ptr<platform::HidInputStream> stream;
};

// The lift value as the window shows it (models 12 and 13 report a 0x12 high byte).
void print(device::StateReport s, int modelType, bool json) {
  s.liftValue = device::decodeLiftValue(s.liftValue, modelType);
  if (json) {
    nlohmann::json j = {{"report", "state"},
                        {"profile", s.profile + 1},
                        {"level", s.level + 1},
                        {"x", s.x},
                        {"y", s.y},
                        {"dpiX", s.x * kDpiPerStep},
                        {"dpiY", s.y * kDpiPerStep},
                        {"angleSnapping", s.angleSnapping},
                        {"scrollChangesDpi", s.scrollChangesSensitivity},
                        {"lift", s.liftValue}};
    std::cout << j.dump() << std::endl;
    return;
  }
  std::cout << "state  Profile " << s.profile + 1 << "  Lv." << s.level + 1 << "  X " << int(s.x) << " ("
            << s.x * kDpiPerStep << " DPI)  Y " << int(s.y) << " (" << s.y * kDpiPerStep << " DPI)  angle snapping "
            << (s.angleSnapping ? "on" : "off") << "  lift " << s.liftValue
            << (s.scrollChangesSensitivity ? "  scroll changes DPI" : "") << std::endl;
}

void print(const device::EventReport& e, bool json) {
  if (json) {
    std::cout << nlohmann::json{{"report", "event"}, {"tilt", e.tiltSteps}, {"touch", e.held}}.dump() << std::endl;
    return;
  }
  std::cout << "event  tilt " << int(e.tiltSteps) << "  touch " << (e.held ? 1 : 0) << std::endl;
}

void watch(CliContext& ctx, const WatchOptions& o) {
  const std::string mouse = selectChosenDevice(ctx);
  int modelType = 0;
  if (auto record = ctx.link().record(mouse)) modelType = record->modelType;
  platform::HidBackend& backend = ctx.backend();
  std::vector<Collection> collections;
  for (auto& path : device::FindInputCollections(backend.enumerate(), mouse)) {
    auto stream = backend.openInput(path);
    if (stream) collections.push_back({std::move(path), std::move(stream)});
  }
  if (collections.empty()) throw CommandError("the mouse's state and event reports cannot be read");

  const std::optional<SteadyClock::time_point> deadline =
      o.timeoutS < 0
          ? std::nullopt
          : std::optional(SteadyClock::now() + std::chrono::microseconds(static_cast<int64_t>(o.timeoutS * 1e6)));
  int printed = 0;
  for (;;) {
    bool alive = false;
    for (auto& c : collections) {
      if (!c.stream) continue;
      int waitMs = kSliceMs;
      if (deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count();
        if (left <= 0) {
          if (o.count > 0)
            throw CommandError("time-out: " + std::to_string(printed) + " of " + std::to_string(o.count) + " reports");
          return;
        }
        waitMs = static_cast<int>(std::min<int64_t>(left, kSliceMs));
      }
      const auto begin = SteadyClock::now();
      auto report = c.stream->read(waitMs);
      if (!report) {
        // Nothing at once is a stream that ended (the mouse left); a time-out takes the whole wait.
        if (SteadyClock::now() - begin < std::chrono::milliseconds(waitMs / 2)) c.stream = backend.openInput(c.path);
        alive = alive || c.stream != nullptr;
        continue;
      }
      alive = true;
      if (auto state = device::DecodeStateReport(*report)) {
        print(*state, modelType, o.json);
      } else if (auto event = device::DecodeEventReport(*report)) {
        print(*event, o.json);
      } else {
        continue;
      }
      if (o.count > 0 && ++printed >= o.count) return;
    }
    if (!alive) throw CommandError("the mouse is gone");
  }
}

}  // namespace

void registerWatchCommand(CLI::App& app, CliContext& ctx) {
  auto o = std::make_shared<WatchOptions>();
  CLI::App* cmd = app.add_subcommand(
      "watch",
      "Print each state report (profile, level, DPI, angle snapping, lift value) and event report (wheel tilt, "
      "touch) of the first listed mouse as it arrives");
  cmd->add_flag("--json", o->json, "One JSON object per line");
  cmd->add_option("--count", o->count, "Stop after N reports (fails when the time-out comes first)")
      ->check(CLI::Range(1, 1000000));
  cmd->add_option("--timeout", o->timeoutS, "Stop after S seconds")->check(CLI::Range(0.0, kLongestTimeoutS));
  cmd->callback([&ctx, o] { watch(ctx, *o); });
}

}  // namespace qkal::cli
