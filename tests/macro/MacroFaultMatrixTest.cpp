// The mouse unplugged at every transfer of each change of its macro memory (write, rewrite in
// the same slot, delete, compaction, restore, reset), on both generations: after replugging, the
// load finds a state it reads correctly, the repair leaves nothing inconsistent, and no macro that
// the change did not target is lost or damaged.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "device/ButtonFunctions.h"
#include "device/Commands.h"
#include "device/Discovery.h"
#include "device/MemoryCache.h"
#include "device/SyncRig.h"
#include "macro/DeviceMacroStore.h"
#include "settings/Backup.h"

namespace qkal::macro {
namespace {

using device::MacroFinding;
using device::testing::SyncRig;

std::vector<MacroItem> waits(size_t count, uint8_t ms) {
  std::vector<MacroItem> items;
  for (size_t i = 0; i < count; ++i) items.push_back(MakeMacroItem({kOpWaitShort, ms}));
  return items;
}

struct Stored {
  std::u16string name;
  std::vector<MacroItem> items;
  friend bool operator==(const Stored&, const Stored&) = default;
};

enum class Op { Write, Rewrite, Delete, Compact, Restore, Reset };
const char* opName(Op op) {
  switch (op) {
    case Op::Write:
      return "write";
    case Op::Rewrite:
      return "rewrite";
    case Op::Delete:
      return "delete";
    case Op::Compact:
      return "compact";
    case Op::Restore:
      return "restore";
    case Op::Reset:
      return "reset";
  }
  return "?";
}

// What a program holds once it has loaded the starting state: the mouse's memory, the model,
// and the memory cache's valid bytes (address, bytes).
struct LoadedState {
  std::vector<uint8_t> image;
  device::DeviceSettings model;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> cache;
};

// One mouse in the starting state: slot 1 "B" and slot 2 "C" behind a free gap where slot 0's
// macro was (so a compaction moves both, B over its own old place), buttons running B and C.
// The state is built and loaded once (`startingState`); every cut starts from a mouse given that
// memory image and a link given that model and cache, as if it had loaded the mouse itself.
class Rig {
 public:
  enum class Start { Load, Snapshot };

  // Builds the starting state on a fresh mouse, then loads it on another one.
  static LoadedState startingState(const std::string& device) {
    LoadedState state;
    {
      Rig r(device);
      r.build();
      state.image = r.rig().image();
    }
    Rig r(device, state, Start::Load);
    state.model = r.rig().settings();
    const device::MemoryCache& cache = r.rig().link().cache();
    for (uint32_t a = device::MemoryCache::kFirstCachedAddress; a < device::MemoryCache::kSize; ++a) {
      uint8_t byte = 0;
      if (!cache.read(a, std::span(&byte, 1))) continue;
      if (state.cache.empty() || state.cache.back().first + state.cache.back().second.size() != a)
        state.cache.push_back({a, {}});
      state.cache.back().second.push_back(byte);
    }
    return state;
  }
  // A mouse whose memory is the state's image, loaded by the program (Load) or given the
  // state's model and cache after the program found and selected it (Snapshot).
  Rig(const std::string& device, const LoadedState& state, Start start) : rig_(device) {
    rig_.mouse().poke(0, state.image);
    rig_.sync().setStoreLock(std::make_unique<platform::InProcessLock>());
    if (start == Start::Load) {
      rig_.load();
    } else {
      EXPECT_EQ(device::EnumerateDevices(rig_.link()), 1u);
      const std::string path = device::DevicePathAt(rig_.link(), 0);
      EXPECT_EQ(device::SelectDevice(rig_.link(), path), device::Status::Ok);
      for (const auto& [address, bytes] : state.cache) rig_.link().cache().store(address, bytes, true);
      rig_.settings() = state.model;
      rig_.settings().currentDevicePath = path;
    }
    store_ = std::make_unique<DeviceMacroStore>(rig_.sync());
    rig_.sync().hooks().confirmReset = [] { return true; };
  }

  SyncRig& rig() { return rig_; }
  DeviceMacroStore& store() { return *store_; }

 private:
  explicit Rig(const std::string& device) : rig_(device) {
    rig_.sync().setStoreLock(std::make_unique<platform::InProcessLock>());
    rig_.load();
    store_ = std::make_unique<DeviceMacroStore>(rig_.sync());
  }
  void build() {
    ok(store_->WriteMacroToSlot(0, MacroRunMode::OneTime, u"A", waits(8, 1)));
    ok(store_->WriteMacroToSlot(1, MacroRunMode::Loop, u"B", waits(30, 2)));
    ok(store_->WriteMacroToSlot(2, MacroRunMode::OneTime, u"C", waits(4, 3)));
    assign(0, 5, 1);
    assign(1, 6, 1);
    assign(3, 2, 2);
    ok(store_->DeleteMacroSlot(0));
  }

 public:
  // The macro of every occupied slot, read from the mouse.
  std::map<int, Stored> macros() {
    std::map<int, Stored> out;
    for (int i = 0; i < device::kMacroSlotCount; ++i) {
      if (rig_.settings().macroSlots[static_cast<size_t>(i)].start == 0) continue;
      StoredMacro m;
      EXPECT_EQ(store_->ReadMacroFromSlot(i, m), StoreStatus::Ok) << "slot " << i + 1;
      out[i] = {m.name, m.items};
    }
    return out;
  }
  // profile, button -> slot of the macro the button runs.
  std::map<std::pair<int, int>, int> macroButtons() {
    std::map<std::pair<int, int>, int> out;
    const auto& s = rig_.settings();
    for (int p = 0; p < device::kProfileCount; ++p)
      for (int b = 0; b < rig_.map().profile.buttonCount; ++b) {
        const auto& r = s.profiles[static_cast<size_t>(p)].buttons[static_cast<size_t>(b)].record;
        if (r.function < 8 || r.function > 10 || r.p3 != 0) continue;
        int slot = -1;
        for (int i = 0; i < device::kMacroSlotCount; ++i)
          if (s.macroSlots[static_cast<size_t>(i)].start != 0 &&
              s.macroSlots[static_cast<size_t>(i)].dataAddress == (r.p1 | r.p2 << 8))
            slot = i;
        out[{p, b}] = slot;
      }
    return out;
  }

  void run(Op op, const settings::BackupData& backup) {
    switch (op) {
      case Op::Write:
        (void)store_->WriteMacroToSlot(7, MacroRunMode::Firekey, u"D", waits(6, 4));
        break;
      case Op::Rewrite:
        (void)store_->WriteMacroToSlot(1, MacroRunMode::OneTime, u"B2", waits(12, 5));
        break;
      case Op::Delete:
        (void)store_->DeleteMacroSlot(1);
        break;
      case Op::Compact:
        (void)store_->CompactMacroMemory();
        break;
      case Op::Restore: {
        settings::AppEntries entries;
        (void)settings::RestoreMouse(rig_.sync(), backup, entries, {});
        break;
      }
      case Op::Reset:
        (void)rig_.sync().ResetToDefaults();
        break;
    }
  }

 private:
  static void ok(StoreStatus st) { ASSERT_EQ(st, StoreStatus::Ok); }
  void assign(int profile, int button, int slot) {
    const auto address = rig_.settings().macroSlots[static_cast<size_t>(slot)].dataAddress;
    ASSERT_TRUE(rig_.sync().AssignButton(profile, button, device::Macro(MacroRunMode::OneTime, address)).ok());
  }

  SyncRig rig_;
  std::unique_ptr<DeviceMacroStore> store_;
};

// A backup of another layout: one macro "E" in slot 5 at the area start, run by a button.
settings::BackupData otherLayout(const std::string& device) {
  SyncRig rig(device);
  rig.sync().setStoreLock(std::make_unique<platform::InProcessLock>());
  rig.load();
  DeviceMacroStore store(rig.sync());
  EXPECT_EQ(store.WriteMacroToSlot(5, MacroRunMode::Loop, u"E", waits(20, 6)), StoreStatus::Ok);
  EXPECT_TRUE(
      rig.sync().AssignButton(0, 5, device::Macro(MacroRunMode::Loop, rig.settings().macroSlots[5].dataAddress)).ok());
  settings::BackupData data;
  EXPECT_TRUE(settings::ReadMemoryImage(rig.sync(), data.image).ok());
  return data;
}

class MacroFaultMatrix : public ::testing::TestWithParam<std::string> {};

TEST_P(MacroFaultMatrix, EveryCutLeavesAReadableStateAndLosesNoOtherMacro) {
  const std::string device = GetParam();
  const settings::BackupData backup = otherLayout(device);
  const LoadedState start = Rig::startingState(device);
  for (Op op : {Op::Write, Op::Rewrite, Op::Delete, Op::Compact, Op::Restore, Op::Reset}) {
    // The uncut run after a load of its own gives the number of transfers to cut at; the same run
    // from the snapshot must make the same transfers and leave the same memory, or the cuts below
    // would not cut the change a program makes.
    uint64_t transfers = 0;
    std::map<int, Stored> before;
    std::map<std::pair<int, int>, int> buttonsBefore;
    std::vector<uint8_t> uncutImage;
    {
      Rig r(device, start, Rig::Start::Load);
      before = r.macros();
      buttonsBefore = r.macroButtons();
      r.rig().mouse().clearLog();
      r.run(op, backup);
      transfers = r.rig().mouse().counts().transfers;
      uncutImage = r.rig().image();
      ASSERT_GT(transfers, 0u);
    }
    {
      Rig r(device, start, Rig::Start::Snapshot);
      r.rig().mouse().clearLog();
      r.run(op, backup);
      ASSERT_EQ(r.rig().mouse().counts().transfers, transfers) << opName(op) << " from the snapshot";
      ASSERT_EQ(r.rig().image(), uncutImage) << opName(op) << " from the snapshot";
    }
    // The slots the change may replace or drop; every other macro must survive unchanged.
    std::set<int> targeted;
    if (op == Op::Rewrite || op == Op::Delete) targeted = {1};
    const bool replacesAll = op == Op::Restore || op == Op::Reset;

    for (uint64_t cut = 1; cut <= transfers; ++cut) {
      SCOPED_TRACE(std::string(opName(op)) + " cut at transfer " + std::to_string(cut) + " of " +
                   std::to_string(transfers));
      Rig r(device, start, Rig::Start::Snapshot);
      r.rig().mouse().clearLog();
      r.rig().mouse().unplugAtTransfer(cut);
      r.run(op, backup);
      ASSERT_FALSE(r.rig().mouse().plugged());
      r.rig().mouse().replug();
      r.rig().load();

      // The load left out what is broken: every button of the model runs a live macro.
      for (const auto& [button, slot] : r.macroButtons())
        EXPECT_GE(slot, 0) << "profile " << button.first + 1 << " button " << button.second + 1;
      // Nothing was found broken except buttons whose macro moved under them (a compaction
      // cut between a macro's new entry and its buttons); no image is ever half written.
      for (const MacroFinding& f : r.rig().settings().macroFindings) {
        EXPECT_TRUE(op == Op::Compact && f.kind == MacroFinding::Kind::ButtonWithoutMacro) << device::describe(f);
      }
      // The repair on the mouse leaves nothing to find.
      ASSERT_TRUE(r.rig().sync().RefreshMacroState(true).ok());
      ASSERT_TRUE(r.rig().sync().RefreshMacroState(false).ok());
      EXPECT_TRUE(r.rig().settings().macroFindings.empty());

      if (replacesAll) continue;
      const auto after = r.macros();
      for (const auto& [slot, macro] : before) {
        if (targeted.contains(slot)) continue;
        const auto found = after.find(slot);
        ASSERT_NE(found, after.end()) << "slot " << slot + 1 << " lost";
        EXPECT_EQ(found->second, macro) << "slot " << slot + 1;
      }
      // A button of an untouched macro still runs it, or was released by the repair.
      const auto buttonsAfter = r.macroButtons();
      for (const auto& [button, slot] : buttonsBefore) {
        if (targeted.contains(slot)) continue;
        const auto now = buttonsAfter.find(button);
        if (now != buttonsAfter.end())
          EXPECT_EQ(now->second, slot);
        else
          EXPECT_EQ(op, Op::Compact) << "profile " << button.first + 1 << " button " << button.second + 1
                                     << " released";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, MacroFaultMatrix,
                         ::testing::Values("short9:memory=2048", "long64:memory=2048"), [](const auto& info) {
                           return info.index == 0 ? std::string("short9") : std::string("long64");
                         });

}  // namespace
}  // namespace qkal::macro
