// The configuration codec over any bytes, without a device: byte 0 picks the generation and the
// model type, byte 1 onwards is the block (and the factory table's first bytes). Every block of
// the generation's size decodes, into values the model allows; a shorter one is refused. What a
// block decodes to encodes back onto it without changing a byte, and onto a block of zeros into
// bytes that decode to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "device/ConfigCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::device;
  if (size < 1) return 0;
  const Generation g = (data[0] & 1) ? Generation::Long64 : Generation::Short9;
  const int modelType = data[0] >> 1;
  const std::span<const uint8_t> rest(data + 1, size - 1);

  FactoryTable table;
  for (size_t i = 0; i < table.bytes().size() && i < rest.size(); ++i) table.bytes()[i] = rest[rest.size() - 1 - i];

  DeviceSettings out;
  if (rest.size() < configBlockSize(g)) {
    if (DecodeConfiguration(rest, g, modelType, table, out)) std::abort();
    // A short input still runs the decoder over a block padded with zeros.
  }
  std::vector<uint8_t> block(rest.begin(), rest.end());
  if (block.size() < configBlockSize(g)) block.resize(configBlockSize(g));
  if (!DecodeConfiguration(block, g, modelType, table, out)) std::abort();

  const MemoryMap& map = memoryMap(g);
  if (out.enableFlags >= (1u << map.enableFlagBits)) std::abort();
  if (out.liftLevel > 7 || out.reportRateCode > 7) std::abort();
  for (const MacroSlot& s : out.macroSlots)
    if (s.mode < 8 || s.mode > 10) std::abort();
  for (const ProfileSettings& p : out.profiles) {
    if (p.name.size() > static_cast<size_t>(map.profile.nameUnits)) std::abort();
    if (p.profileSkip != 0 && p.profileSkip != 1) std::abort();
  }
  // Decoding is a function of the bytes alone.
  DeviceSettings again;
  if (!DecodeConfiguration(block, g, modelType, table, again)) std::abort();
  for (size_t p = 0; p < out.profiles.size(); ++p) {
    if (out.profiles[p].name != again.profiles[p].name) std::abort();
    for (size_t b = 0; b < out.profiles[p].buttons.size(); ++b)
      if (!(out.profiles[p].buttons[b].record == again.profiles[p].buttons[b].record)) std::abort();
  }

  std::vector<uint8_t> encoded = block;
  if (!EncodeConfiguration(out, g, modelType, table, encoded) || encoded != block) std::abort();
  std::vector<uint8_t> fresh(configBlockSize(g), 0);
  if (!EncodeConfiguration(out, g, modelType, table, fresh)) std::abort();
  DeviceSettings back;
  if (!DecodeConfiguration(fresh, g, modelType, table, back)) std::abort();
  if (back.levels != out.levels || back.liftValue != out.liftValue || back.enableFlags != out.enableFlags ||
      back.angleSnapping != out.angleSnapping || back.liftLevel != out.liftLevel ||
      back.reportRateCode != out.reportRateCode || back.profiles != out.profiles || back.macroSlots != out.macroSlots)
    std::abort();
  return 0;
}
