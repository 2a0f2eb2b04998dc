// Two programs that each loaded the same mouse change its macro memory one after the other: each
// change re-reads the directory and the buttons under the shared store lock, so neither program's
// macro is overwritten by the other's, and a delete by one releases the buttons the other set.
#include <gtest/gtest.h>

#include "device/ButtonFunctions.h"
#include "device/SyncRig.h"
#include "macro/DeviceMacroStore.h"

namespace qkal::macro {
namespace {

using device::testing::SyncRig;

std::vector<MacroItem> waits(size_t count, uint8_t ms) {
  std::vector<MacroItem> items;
  for (size_t i = 0; i < count; ++i) items.push_back(MakeMacroItem({kOpWaitShort, ms}));
  return items;
}

// A second program: its own link, model and sync over the same mouse.
struct Program {
  explicit Program(SyncRig& rig) : link(rig.backend(), rig.clock()), sync(link, settings), store(sync) {
    EXPECT_TRUE(sync.RunLoader().ok());
  }
  device::DeviceLink link;
  device::DeviceSettings settings;
  device::SettingsSync sync;
  DeviceMacroStore store;
};

class TwoPrograms : public ::testing::TestWithParam<std::string> {};

TEST_P(TwoPrograms, NeitherLosesTheOthersMacroOrButtons) {
  SyncRig rig(GetParam());
  rig.load();
  DeviceMacroStore first(rig.sync());
  Program second(rig);  // loaded while the macro memory was still empty

  ASSERT_EQ(first.WriteMacroToSlot(0, MacroRunMode::OneTime, u"first", waits(10, 1)), StoreStatus::Ok);
  ASSERT_TRUE(rig.sync()
                  .AssignButton(0, 5, device::Macro(MacroRunMode::OneTime, rig.settings().macroSlots[0].dataAddress))
                  .ok());
  ASSERT_EQ(second.store.WriteMacroToSlot(1, MacroRunMode::Loop, u"second", waits(7, 2)), StoreStatus::Ok);

  // Both macros whole, side by side, in a fresh load.
  Program check(rig);
  const auto& slots = check.settings.macroSlots;
  ASSERT_NE(slots[0].start, 0);
  ASSERT_NE(slots[1].start, 0);
  EXPECT_TRUE(slots[0].start + slots[0].totalLength <= slots[1].start ||
              slots[1].start + slots[1].totalLength <= slots[0].start);
  StoredMacro m;
  ASSERT_EQ(check.store.ReadMacroFromSlot(0, m), StoreStatus::Ok);
  EXPECT_EQ(m.name, u"first");
  EXPECT_EQ(m.items, waits(10, 1));
  ASSERT_EQ(check.store.ReadMacroFromSlot(1, m), StoreStatus::Ok);
  EXPECT_EQ(m.name, u"second");
  EXPECT_EQ(m.items, waits(7, 2));
  EXPECT_TRUE(check.settings.macroFindings.empty());

  // The second program deletes the first one's macro: the button the first program set, which
  // the second never loaded, is released before the entry goes.
  ASSERT_EQ(second.store.DeleteMacroSlot(0), StoreStatus::Ok);
  Program after(rig);
  EXPECT_EQ(after.settings.macroSlots[0].start, 0);
  EXPECT_TRUE(after.settings.macroFindings.empty());
  const auto address = static_cast<uint16_t>(rig.mouse().peek(device::buttonAddress(rig.map(), 0, 5, 1)) |
                                             rig.mouse().peek(device::buttonAddress(rig.map(), 0, 5, 2)) << 8);
  EXPECT_EQ(rig.mouse().peek(device::buttonAddress(rig.map(), 0, 5, 0)), device::kFnDefault) << address;
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, TwoPrograms, ::testing::Values("short9", "long64"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace qkal::macro
