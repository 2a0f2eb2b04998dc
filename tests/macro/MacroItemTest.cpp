#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "macro/MacroItem.h"

namespace qkal::macro {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const MacroItem& item) { return Bytes(item.bytes().begin(), item.bytes().end()); }

// The byte values that are no instruction, written out as ranges independently of the length
// function.
std::set<int> nonInstructions() {
  std::set<int> s = {0x02, 0x03, 0x07, 0x86, 0x87};
  const std::pair<int, int> ranges[] = {{0x09, 0x0F}, {0x11, 0x17}, {0x19, 0x1F},
                                        {0x8A, 0x9F}, {0xA1, 0xBF}, {0xD0, 0xFF}};
  for (auto [lo, hi] : ranges)
    for (int v = lo; v <= hi; ++v) s.insert(v);
  return s;
}

TEST(MacroItemLength, EveryOpcodeHasTheLengthAndResultOfItsClass) {
  const auto none = nonInstructions();
  struct Case {
    int lo, hi, length;
  } const cases[] = {
      {0x00, 0x01, 1}, {0x04, 0x06, 1}, {0x08, 0x08, 3}, {0x10, 0x10, 3}, {0x18, 0x18, 3},
      {0x20, 0x7F, 1}, {0x80, 0x80, 5}, {0x81, 0x84, 2}, {0x85, 0x85, 3}, {0x88, 0x88, 2},
      {0x89, 0x89, 3}, {0xA0, 0xA0, 5}, {0xC0, 0xC0, 5}, {0xC1, 0xCF, 1},
  };
  int instructions = 0;
  for (const auto& c : cases) {
    for (int op = c.lo; op <= c.hi; ++op) {
      ++instructions;
      const uint8_t code[5] = {static_cast<uint8_t>(op), 1, 2, 3, 4};
      MacroItem item;
      const int expected = (op >= 0x04 && op <= 0x06) ? kMacroRunModeInstruction : kMacroInstruction;
      EXPECT_EQ(MacroItemLength(code, item), expected) << std::hex << op;
      EXPECT_EQ(item.length, c.length) << std::hex << op;
      EXPECT_EQ(none.count(op), 0u) << std::hex << op;
    }
  }
  // Everything else is no instruction: length 0, result -1.
  EXPECT_EQ(instructions + static_cast<int>(none.size()), 256);
  for (int op : none) {
    const uint8_t code[5] = {static_cast<uint8_t>(op), 1, 2, 3, 4};
    MacroItem item;
    EXPECT_EQ(MacroItemLength(code, item), kMacroNoInstruction) << std::hex << op;
    EXPECT_EQ(item.length, 0) << std::hex << op;
  }
}

TEST(MacroItemLength, KeepsOnlyTheMeaningfulBytesAndReadsNoFurtherThanGiven) {
  MacroItem item;
  item.stamp = 77;
  const uint8_t wait[] = {0x88, 0x0A, 0x84, 0x04, 0x00};
  MacroItemLength(wait, item);
  EXPECT_EQ(item.code, (std::array<uint8_t, 5>{0x88, 0x0A, 0, 0, 0}));
  EXPECT_EQ(item.stamp, 77u);  // the editor's stamp is not the length rule's business

  // Fewer than five bytes: the missing ones read as zero.
  const uint8_t shortMove[] = {0x80, 0xFF};
  MacroItemLength(shortMove, item);
  EXPECT_EQ(item.length, 5);
  EXPECT_EQ(item.code, (std::array<uint8_t, 5>{0x80, 0xFF, 0, 0, 0}));

  EXPECT_EQ(MacroItemLength({}, item), kMacroNoInstruction);
  EXPECT_EQ(item.length, 0);
}

TEST(MacroStream, CutsAtEndByteBadByteTruncationOrEndOfData) {
  struct Case {
    const char* what;
    Bytes stream;
    std::vector<Bytes> items;
    size_t consumed;
    MacroStreamEnd end;
  } const cases[] = {
      {"end byte ends the list and is not an item",
       {0x83, 0x04, 0x88, 0x0A, 0x84, 0x04, 0x00, 0x99},
       {{0x83, 0x04}, {0x88, 0x0A}, {0x84, 0x04}},
       6,
       MacroStreamEnd::EndByte},
      {"0x81 steps over its operand even when it is 0",
       {0x81, 0x00, 0x82, 0x00, 0x01},
       {{0x81, 0x00}, {0x82, 0x00}, {0x01}},
       5,
       MacroStreamEnd::EndOfData},
      {"five-byte move and long wait",
       {0x80, 0xFF, 0xFF, 0x01, 0x00, 0x89, 0x00, 0x01, 0x00},
       {{0x80, 0xFF, 0xFF, 0x01, 0x00}, {0x89, 0x00, 0x01}},
       8,
       MacroStreamEnd::EndByte},
      {"a byte that is no instruction ends the list", {0x20, 0xD0, 0x40}, {{0x20}}, 1, MacroStreamEnd::NoInstruction},
      {"an instruction cut off by the end is dropped",
       {0x40, 0x80, 0x01, 0x02},
       {{0x40}},
       1,
       MacroStreamEnd::Truncated},
      {"a lone operand-taking opcode", {0x85}, {}, 0, MacroStreamEnd::Truncated},
      {"empty", {}, {}, 0, MacroStreamEnd::EndOfData},
      {"starts with the end byte", {0x00, 0x20}, {}, 0, MacroStreamEnd::EndByte},
      {"run-mode bytes are kept in the list",
       {0x05, 0x60, 0x7F},
       {{0x05}, {0x60}, {0x7F}},
       3,
       MacroStreamEnd::EndOfData},
  };
  for (const auto& c : cases) {
    const MacroStream s = CutMacroStream(c.stream);
    std::vector<Bytes> got;
    for (const auto& item : s.items) got.push_back(bytesOf(item));
    EXPECT_EQ(got, c.items) << c.what;
    EXPECT_EQ(s.consumed, c.consumed) << c.what;
    EXPECT_EQ(s.end, c.end) << c.what;
  }
}

TEST(MacroStream, NeverReadsPastTheGivenCount) {
  // The bytes after the span are operands a careless reader would take.
  const uint8_t buffer[] = {0x83, 0x04, 0x89, 0x10, 0x27};
  const MacroStream s = CutMacroStream(std::span<const uint8_t>(buffer, 3));
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.end, MacroStreamEnd::Truncated);
  EXPECT_EQ(s.consumed, 2u);
}

TEST(WaitItems, ChoosesShortOrLongWaitAndSplitsWhatOneCannotHold) {
  struct Case {
    uint32_t ms;
    std::vector<Bytes> items;
  } const cases[] = {
      {0, {}},
      {1, {{0x88, 0x01}}},
      {255, {{0x88, 0xFF}}},
      {256, {{0x89, 0x00, 0x01}}},
      {65535, {{0x89, 0xFF, 0xFF}}},
      {65536, {{0x89, 0xFF, 0xFF}, {0x88, 0x01}}},
      {65535 + 300, {{0x89, 0xFF, 0xFF}, {0x89, 0x2C, 0x01}}},
  };
  for (const auto& c : cases) {
    std::vector<Bytes> got;
    for (const auto& item : WaitItems(c.ms)) got.push_back(bytesOf(item));
    EXPECT_EQ(got, c.items) << c.ms;
  }
}

TEST(MacroItem, WheelCountRunModeAndSize) {
  EXPECT_EQ(WheelCount(0x70), -16);
  EXPECT_EQ(WheelCount(0x6F), 15);
  EXPECT_EQ(WheelCount(0x60), 0);
  EXPECT_EQ(WheelCount(0x7F), -1);

  EXPECT_EQ(RunModeFromByte(8), MacroRunMode::OneTime);
  EXPECT_EQ(RunModeFromByte(9), MacroRunMode::Loop);
  EXPECT_EQ(RunModeFromByte(10), MacroRunMode::Firekey);
  EXPECT_EQ(RunModeFromByte(11), MacroRunMode::OneTime);

  const MacroItem items[] = {MakeMacroItem({0x83, 0x04}), MakeMacroItem({0x80, 1, 2, 3, 4}), MakeMacroItem({0x20})};
  EXPECT_EQ(MacroSize(items), 2u + 5u + 1u + 34u);
  EXPECT_EQ(MacroSize({}), 34u);
}

}  // namespace
}  // namespace qkal::macro
