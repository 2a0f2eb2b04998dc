// The macro store in the mouse's memory: placement rules on a slot table, and every operation
// against every simulated model (exact bytes written, read back, re-pointed buttons,
// compaction, lack of space, a mouse unplugged in the middle of a write).
#include <gtest/gtest.h>

#include "device/ButtonFunctions.h"
#include "device/Commands.h"
#include "device/SyncRig.h"
#include "macro/DeviceMacroStore.h"
#include "sim/testing/AllModels.h"

namespace qkal::macro {
namespace {

using device::ButtonRecord;
using device::MacroSlot;
using device::testing::MemoryDiff;
using device::testing::SyncRig;

MacroSlotTable table(std::initializer_list<std::pair<int, std::pair<uint16_t, uint16_t>>> entries) {
  MacroSlotTable t{};
  for (const auto& [slot, range] : entries) {
    t[static_cast<size_t>(slot)].start = range.first;
    t[static_cast<size_t>(slot)].totalLength = range.second;
    t[static_cast<size_t>(slot)].dataAddress = static_cast<uint16_t>(range.first + 33);
  }
  return t;
}

// `count` short waits: 2 bytes each.
std::vector<MacroItem> waits(size_t count, uint8_t ms = 5) {
  std::vector<MacroItem> items;
  for (size_t i = 0; i < count; ++i) items.push_back(MakeMacroItem({kOpWaitShort, ms}));
  return items;
}

// A request that writes the mouse's memory: Short9 staging packet (09), byte write (05 01) or
// block commit (05 02); Long64 block write (01 03).
bool isWriteRequest(const std::vector<uint8_t>& r) {
  if (r.size() == 9) return r[1] == 0x09 || (r[1] == 0x05 && (r[2] == 0x01 || r[2] == 0x02));
  return r.size() > 2 && r[1] == 0x01 && r[2] == 0x03;
}

// Drops the entries of an expected difference whose bytes do not change.
MemoryDiff changes(MemoryDiff d) {
  std::erase_if(d, [](const auto& e) { return e.second.first == e.second.second; });
  return d;
}

TEST(MacroPlacement, GapsFreeSpaceAndBestFit) {
  // Area 0x400..0x1FFD. Images at 0x400 (50), 0x496 (100 after a 100-byte gap), a 60-byte gap,
  // then one image up to the usable end.
  const uint32_t start = 0x400, end = 0x1FFF;
  const auto t = table({{0, {0x400, 50}}, {7, {0x400 + 150, 100}}, {3, {0x400 + 310, 0x1FFD - (0x400 + 310) + 1}}});
  const auto gaps = CollectMacroGaps(t, start, end);
  EXPECT_EQ(gaps, (std::vector<MacroGap>{{0x400 + 50, 100}, {0x400 + 250, 60}}));
  EXPECT_EQ(FreeMacroMemory(t, start, end), 160);
  EXPECT_EQ(FreeMacroMemory(t, start, end, 0), 210);
  EXPECT_EQ(BestFit(gaps, 50)->begin, 0x400 + 250u);  // the 60-byte gap
  EXPECT_EQ(BestFit(gaps, 61)->begin, 0x400 + 50u);
  EXPECT_FALSE(BestFit(gaps, 101));

  // Equal gaps: the first found wins (the one at the area start, then slot order).
  const auto equal = table({{5, {0x400 + 40, 10}}, {1, {0x400 + 90, 0x1FFD - (0x400 + 90) + 1 - 40}}});
  EXPECT_EQ(BestFit(CollectMacroGaps(equal, start, end), 40)->begin, 0x400u);

  // Empty table: one gap over the whole usable area.
  EXPECT_EQ(CollectMacroGaps(MacroSlotTable{}, start, end), (std::vector<MacroGap>{{0x400, 0x1FFE - 0x400}}));
  EXPECT_EQ(FreeMacroMemory(MacroSlotTable{}, start, end), 0x1FFF - 0x400 - 1);

  // A damaged directory whose images overlap: no gap may begin inside an image.
  const auto overlap = table({{0, {0x400, 100}}, {1, {0x400 + 50, 20}}});
  for (const MacroGap& g : CollectMacroGaps(overlap, start, end)) EXPECT_GE(g.begin, 0x400u + 100) << g.begin;
  // Entries of length 0, and one below the macro area: nothing begins at them or below the area.
  const auto damaged = table({{9, {117, 0}}, {0, {0x460, 0}}, {1, {0x460 + 10, 5}}});
  EXPECT_EQ(CollectMacroGaps(damaged, start, end),
            (std::vector<MacroGap>{{0x400, 0x60}, {0x460 + 15, 0x1FFD - (0x460 + 15) + 1}}));
}

TEST(MacroPlacement, ImageLayout) {
  const auto image = BuildMacroImage(u"0123456789abcdefXYZ", {});
  ASSERT_EQ(image.size(), 34u);  // an empty macro: header and end byte
  EXPECT_EQ(image[0], 0x20);
  EXPECT_EQ(image[1], '0');
  EXPECT_EQ(image[31], 'f');  // 16 units, the rest cut
  EXPECT_EQ(image[32], 0);
  EXPECT_EQ(image[33], 0x00);
  const std::vector<MacroItem> items{MakeMacroItem({kOpKeyPress, 4}), MakeMacroItem({kOpMove, 1, 0, 0xFF, 0xFF})};
  const auto two = BuildMacroImage(u"", items);
  EXPECT_EQ(std::vector<uint8_t>(two.begin() + 33, two.end()),
            (std::vector<uint8_t>{0x83, 4, 0x80, 1, 0, 0xFF, 0xFF, 0}));
}

class StoreEveryModel : public ::testing::TestWithParam<sim::SimModel> {
 protected:
  void SetUp() override {
    rig_ = std::make_unique<SyncRig>(sim::setupOf(GetParam()));
    rig_->load();
    store_ = std::make_unique<DeviceMacroStore>(rig_->sync());
  }
  SyncRig& rig() { return *rig_; }
  DeviceMacroStore& store() { return *store_; }
  const device::MemoryMap& map() { return rig_->map(); }
  uint32_t areaStart() { return map().macroAreaStart; }
  uint32_t dirEntry(int slot) { return map().directoryBase + 4u * static_cast<uint32_t>(slot); }
  // Puts a macro image and its directory entry straight into the mouse's memory.
  void place(int slot, uint32_t start, std::u16string_view name, const std::vector<MacroItem>& items,
             uint8_t mode = 8) {
    const auto image = BuildMacroImage(name, items);
    rig_->mouse().poke(start, image);
    const uint8_t entry[4] = {static_cast<uint8_t>(start & 0xFF), static_cast<uint8_t>(start >> 8),
                              static_cast<uint8_t>(image.size() & 0xFF), static_cast<uint8_t>(image.size() >> 8)};
    rig_->mouse().poke(dirEntry(slot), entry);
    rig_->mouse().poke(map().macroModeBytes + static_cast<uint32_t>(slot), std::span(&mode, 1));
  }
  ButtonRecord deviceButton(int profile, int button) {
    ButtonRecord r;
    uint8_t* b[4] = {&r.function, &r.p1, &r.p2, &r.p3};
    for (int plane = 0; plane < 4; ++plane)
      *b[plane] = rig_->mouse().peek(device::buttonAddress(map(), profile, button, plane));
    return r;
  }

 private:
  std::unique_ptr<SyncRig> rig_;
  std::unique_ptr<DeviceMacroStore> store_;
};

TEST_P(StoreEveryModel, EmptyMacroGoesToTheAreaStartWithExactBytes) {
  const auto before = rig().image();
  std::vector<double> progress;
  ASSERT_EQ(store().WriteMacroToSlot(4, MacroRunMode::Loop, u"Hi", {}, [&](double v) { progress.push_back(v); }),
            StoreStatus::Ok);
  const uint32_t a = areaStart();
  const uint32_t e = dirEntry(4);
  EXPECT_EQ(rig().changedSince(before), changes(MemoryDiff{{a, {0, 0x20}},
                                                           {a + 1, {0, 'H'}},
                                                           {a + 3, {0, 'i'}},
                                                           {map().macroModeBytes + 4, {8, 9}},
                                                           {e, {0, static_cast<uint8_t>(a & 0xFF)}},
                                                           {e + 1, {0, static_cast<uint8_t>(a >> 8)}},
                                                           {e + 2, {0, 34}}}));
  const MacroSlot& s = rig().settings().macroSlots[4];
  EXPECT_EQ(s.start, a);
  EXPECT_EQ(s.dataAddress, a + 33);
  EXPECT_EQ(s.totalLength, 34);
  EXPECT_EQ(s.mode, 9);
  EXPECT_EQ(s.name, u"Hi");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_FALSE(rig().sync().bulkWriteBusy().load());
  EXPECT_EQ(store().freeMemory(), static_cast<int64_t>(rig().settings().macroAreaEnd) - a - 34 - 1);

  // A load finds the same slot.
  rig().load();
  EXPECT_EQ(rig().settings().macroSlots[4].name, u"Hi");
  EXPECT_EQ(rig().settings().macroSlots[4].start, a);
}

TEST_P(StoreEveryModel, WrittenMacroReadsBack) {
  std::vector<MacroItem> items = waits(40, 7);
  items.push_back(MakeMacroItem({kOpKeyPress, 0x04}));
  items.push_back(MakeMacroItem({kOpMove, 0xFF, 0xFF, 0x01, 0x00}));
  items.push_back(MakeMacroItem({kOpWaitLong, 0x00, 0x01}));
  items.push_back(MakeMacroItem({kOpKeyRelease, 0x04}));
  ASSERT_EQ(store().WriteMacroToSlot(79, MacroRunMode::Firekey, u"a name longer than sixteen", items), StoreStatus::Ok);
  rig().load();  // read through a fresh cache
  StoredMacro back;
  ASSERT_EQ(store().ReadMacroFromSlot(79, back), StoreStatus::Ok);
  EXPECT_EQ(back.name, u"a name longer th");
  EXPECT_EQ(back.mode, MacroRunMode::Firekey);
  ASSERT_EQ(back.items.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(back.items[i].bytes()[0], items[i].bytes()[0]) << i;
  EXPECT_EQ(back.items, items);

  StoredMacro untouched;
  untouched.name = u"keep";
  EXPECT_EQ(store().ReadMacroFromSlot(0, untouched), StoreStatus::InvalidSlot);
  EXPECT_EQ(untouched.name, u"keep");
  EXPECT_EQ(store().WriteMacroToSlot(80, MacroRunMode::OneTime, u"x", {}), StoreStatus::InvalidSlot);
}

TEST_P(StoreEveryModel, RewriteMovesTheMacroAndRepointsItsButtons) {
  ASSERT_EQ(store().WriteMacroToSlot(2, MacroRunMode::OneTime, u"m", waits(3)), StoreStatus::Ok);
  ASSERT_EQ(store().WriteMacroToSlot(3, MacroRunMode::OneTime, u"n", waits(3)), StoreStatus::Ok);
  const uint16_t old = rig().settings().macroSlots[2].dataAddress;
  const int last = map().profile.buttonCount - 1;
  const ButtonRecord runs = device::Macro(MacroRunMode::OneTime, old);
  ASSERT_TRUE(rig().sync().AssignButton(0, 1, runs).ok());
  ASSERT_TRUE(rig().sync().AssignButton(3, 5, runs).ok());
  ASSERT_TRUE(rig().sync().AssignButton(4, last, runs).ok());
  const ButtonRecord other = device::Macro(MacroRunMode::OneTime, rig().settings().macroSlots[3].dataAddress);
  ASSERT_TRUE(rig().sync().AssignButton(1, 2, other).ok());

  // Larger than its old place (slot 3 follows it): the macro moves behind slot 3.
  ASSERT_EQ(store().WriteMacroToSlot(2, MacroRunMode::Loop, u"m", waits(20)), StoreStatus::Ok);
  const uint16_t now = rig().settings().macroSlots[2].dataAddress;
  EXPECT_NE(now, old);
  const ButtonRecord moved = device::Macro(MacroRunMode::Loop, now);
  for (auto [p, b] : {std::pair{0, 1}, std::pair{3, 5}}) {
    EXPECT_EQ(deviceButton(p, b), moved) << p << "/" << b;
    EXPECT_EQ(rig().settings().profiles[static_cast<size_t>(p)].buttons[static_cast<size_t>(b)].record, moved);
  }
  // The last records of a profile keep the address but fall back to the default function.
  EXPECT_EQ(deviceButton(4, last),
            (ButtonRecord{0, static_cast<uint8_t>(now & 0xFF), static_cast<uint8_t>(now >> 8), 0}));
  EXPECT_EQ(deviceButton(1, 2), other);
  EXPECT_EQ(rig().mouse().live().profile, 0);

  // The same size again reuses its own place.
  const uint16_t start = rig().settings().macroSlots[2].start;
  ASSERT_EQ(store().WriteMacroToSlot(2, MacroRunMode::Loop, u"m2", waits(20, 9)), StoreStatus::Ok);
  EXPECT_EQ(rig().settings().macroSlots[2].start, start);
}

TEST_P(StoreEveryModel, SplitFreeSpaceIsCompactedAndButtonsFollow) {
  // [A 50][gap 100][B fills up to 100 bytes before the usable end][gap 100]
  const uint32_t a = areaStart();
  const uint32_t usable = rig().settings().macroAreaEnd - 1 - a;
  const size_t bTotal = usable - 250;
  place(0, a, u"A", waits(8));  // 34 + 16 = 50
  place(1, a + 150, u"B", waits((bTotal - 34) / 2));
  ASSERT_EQ((bTotal - 34) % 2, 0u) << "model memory size gives an odd B";
  rig().load();
  ASSERT_EQ(rig().settings().macroSlots[1].totalLength, bTotal);
  ASSERT_EQ(store().freeMemory(), 200);
  const uint16_t bOld = rig().settings().macroSlots[1].dataAddress;
  ASSERT_TRUE(rig().sync().AssignButton(2, 0, device::Macro(MacroRunMode::OneTime, bOld)).ok());
  ASSERT_TRUE(rig().sync().AssignButton(0, 2, device::Macro(MacroRunMode::OneTime, a + 33)).ok());

  ASSERT_EQ(store().WriteMacroToSlot(6, MacroRunMode::OneTime, u"C", waits(58)), StoreStatus::Ok);  // 150
  const auto& slots = rig().settings().macroSlots;
  EXPECT_EQ(slots[0].start, a);
  EXPECT_EQ(slots[1].start, a + 50);
  EXPECT_EQ(slots[6].start, a + 50 + bTotal);  // right after the last moved macro
  EXPECT_EQ(store().freeMemory(), 50);
  const ButtonRecord bNow = device::Macro(MacroRunMode::OneTime, static_cast<uint16_t>(a + 50 + 33));
  EXPECT_EQ(deviceButton(2, 0), bNow);
  EXPECT_EQ(rig().settings().profiles[2].buttons[0].record, bNow);
  EXPECT_EQ(deviceButton(0, 2), device::Macro(MacroRunMode::OneTime, static_cast<uint16_t>(a + 33)));

  // Every image survives the move, as a fresh load sees it.
  rig().load();
  StoredMacro m;
  ASSERT_EQ(store().ReadMacroFromSlot(1, m), StoreStatus::Ok);
  EXPECT_EQ(m.name, u"B");
  EXPECT_EQ(m.items, waits((bTotal - 34) / 2));
  ASSERT_EQ(store().ReadMacroFromSlot(6, m), StoreStatus::Ok);
  EXPECT_EQ(m.items, waits(58));
}

TEST_P(StoreEveryModel, CompactionRepointsEachButtonOnce) {
  // Slot 1 low, slot 0 higher; slot 0 moves to where slot 1 began, taking its old data address.
  const uint32_t a = areaStart();
  place(1, a + 50, u"one", waits(8));    // 50 bytes
  place(0, a + 150, u"zero", waits(8));  // 50 bytes
  rig().load();
  ASSERT_TRUE(rig().sync().AssignButton(1, 0, device::Macro(MacroRunMode::OneTime, a + 50 + 33)).ok());
  ASSERT_TRUE(rig().sync().AssignButton(1, 1, device::Macro(MacroRunMode::Loop, a + 150 + 33)).ok());
  ASSERT_EQ(store().CompactMacroMemory(), StoreStatus::Ok);
  EXPECT_EQ(rig().settings().macroSlots[1].start, a);
  EXPECT_EQ(rig().settings().macroSlots[0].start, a + 50);
  EXPECT_EQ(deviceButton(1, 0), device::Macro(MacroRunMode::OneTime, a + 33));
  EXPECT_EQ(deviceButton(1, 1), device::Macro(MacroRunMode::Loop, a + 50 + 33));
  rig().load();
  EXPECT_EQ(rig().settings().macroSlots[0].name, u"zero");
  EXPECT_EQ(rig().settings().macroSlots[1].name, u"one");
}

TEST_P(StoreEveryModel, LackOfSpaceChangesNothing) {
  ASSERT_EQ(store().WriteMacroToSlot(1, MacroRunMode::OneTime, u"x", waits(2)), StoreStatus::Ok);
  const auto before = rig().image();
  const MacroSlot slot = rig().settings().macroSlots[1];
  const size_t tooMany = static_cast<size_t>(store().FreeMacroMemory(1)) / 2;  // 34 + 2n > free
  rig().mouse().clearLog();
  EXPECT_EQ(store().WriteMacroToSlot(1, MacroRunMode::Loop, u"y", waits(tooMany)), StoreStatus::LackOfSpace);
  EXPECT_TRUE(rig().changedSince(before).empty());
  // The directory and the buttons are read again; nothing is written.
  for (const auto& r : rig().mouse().requests()) EXPECT_FALSE(isWriteRequest(r)) << ::testing::PrintToString(r);
  EXPECT_EQ(rig().settings().macroSlots[1].start, slot.start);
  EXPECT_EQ(rig().settings().macroSlots[1].name, u"x");
  EXPECT_EQ(StoreStatusMessage(StoreStatus::LackOfSpace), u"Lack of space !!");
}

TEST_P(StoreEveryModel, DeleteEmptiesTheEntryAndResetsItsButtons) {
  ASSERT_EQ(store().WriteMacroToSlot(9, MacroRunMode::Loop, u"gone", waits(4)), StoreStatus::Ok);
  const uint16_t data = rig().settings().macroSlots[9].dataAddress;
  ASSERT_TRUE(rig().sync().AssignButton(2, 1, device::Macro(MacroRunMode::Loop, data)).ok());
  const auto before = rig().image();
  ASSERT_EQ(store().DeleteMacroSlot(9), StoreStatus::Ok);
  const uint32_t e = dirEntry(9);
  MemoryDiff expected{{e, {before[e], 0}}, {e + 1, {before[e + 1], 0}}, {e + 2, {before[e + 2], 0}}};
  for (int plane = 0; plane < 4; ++plane) {
    const uint32_t at = device::buttonAddress(map(), 2, 1, plane);
    if (before[at] != 0) expected[at] = {before[at], 0};
  }
  EXPECT_EQ(rig().changedSince(before), changes(expected));  // the mode byte stays
  const auto& f = GetParam().factoryButtons[1];
  EXPECT_EQ(rig().settings().profiles[2].buttons[1].record, (ButtonRecord{f.function, f.p1, f.p2, f.p3}));
  EXPECT_TRUE(rig().settings().macroSlots[9].name.empty());
  EXPECT_EQ(rig().settings().macroSlots[9].start, 0);
}

// The mouse disappears during a macro write: the write fails within the bounded polls, the slot's
// directory entry on the mouse is the old one, and the next load shows what the mouse holds.
TEST_P(StoreEveryModel, UnpluggedMidWriteFailsBoundedAndLoadRepairs) {
  ASSERT_EQ(store().WriteMacroToSlot(0, MacroRunMode::OneTime, u"old", waits(3)), StoreStatus::Ok);
  const MacroSlot old = rig().settings().macroSlots[0];
  for (uint64_t at : {2u, 8u, 15u}) {
    rig().mouse().clearLog();
    rig().mouse().unplugAtTransfer(at);
    const int64_t t0 = rig().clock().nowMs();
    const StoreStatus st = store().WriteMacroToSlot(0, MacroRunMode::Loop, u"new", waits(100));
    EXPECT_LT(rig().clock().nowMs() - t0, 2000);
    EXPECT_FALSE(rig().sync().bulkWriteBusy().load());
    ASSERT_FALSE(rig().mouse().plugged()) << "write shorter than " << at << " transfers";
    EXPECT_EQ(st, StoreStatus::DeviceError);
    EXPECT_EQ(rig().settings().macroSlots[0].start, old.start);
    rig().mouse().replug();
    rig().load();
    // The new image may reuse the old place (the old image counts as free), so its first bytes
    // may already be the new ones; the entry and the length are the old ones.
    EXPECT_EQ(rig().settings().macroSlots[0].start, old.start);
    EXPECT_EQ(rig().settings().macroSlots[0].totalLength, old.totalLength);
    EXPECT_EQ(rig().settings().macroSlots[0].mode, 8);
    StoredMacro m;
    EXPECT_EQ(store().ReadMacroFromSlot(0, m), StoreStatus::Ok);
  }
  // And the store works again afterwards.
  ASSERT_EQ(store().WriteMacroToSlot(0, MacroRunMode::Loop, u"new", waits(100)), StoreStatus::Ok);
  StoredMacro m;
  ASSERT_EQ(store().ReadMacroFromSlot(0, m), StoreStatus::Ok);
  EXPECT_EQ(m.items, waits(100));
}

INSTANTIATE_TEST_SUITE_P(AllModels, StoreEveryModel, sim::allSimModels(), sim::SimModelName{});

}  // namespace
}  // namespace qkal::macro
