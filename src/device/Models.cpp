#include "device/Models.h"

#include <algorithm>

#include "device/DeviceRecord.h"
#include "platform/hid/HidBackend.h"

namespace qkal::device {

const ProductModel* findProduct(uint16_t vendorId, uint16_t productId) {
  if (vendorId != kVendorId) return nullptr;
  const auto it =
      std::find_if(kProducts.begin(), kProducts.end(), [&](const ProductModel& p) { return p.productId == productId; });
  return it == kProducts.end() ? nullptr : &*it;
}

const ModelTraits& modelTraits(int number) {
  const auto it = std::find_if(kModelTraits.begin(), kModelTraits.end() - 1,
                               [&](const ModelTraits& m) { return m.number == number; });
  return *it;  // the last row, kOtherModel, when none matched
}

std::optional<Generation> configurationInterface(const platform::HidInterfaceInfo& info) {
  const ProductModel* product = findProduct(info.vendorId, info.productId);
  if (!product) return std::nullopt;
  const GenerationModel& g = generationModel(product->generation);
  if (info.interfaceNumber != g.interfaceNumber || info.usagePage != g.usagePage || info.usage != g.usage ||
      info.featureReportLength != g.featureReportLength)
    return std::nullopt;
  return product->generation;
}

bool FirmwareNeedsUpgrade(const DeviceRecord& r) {
  if (r.firmwareVersion < generationModel(r.generation()).upgradeBelowFirmware) return true;
  return std::any_of(kProducts.begin(), kProducts.end(), [&](const ProductModel& p) {
    return p.productId == r.productId && p.generation == r.generation() && r.firmwareVariant == p.foreignVariant;
  });
}

int displayedFirmware(Generation g, int firmwareVersion) {
  return std::max(0, firmwareVersion - generationModel(g).firmwareDisplayBase);
}

bool enableFlagsOffered(Generation g, int firmwareVersion) {
  return firmwareVersion >= generationModel(g).enableFlagsFirmware;
}

bool angleSnappingOffered(int protocolRevision, int firmwareVersion) {
  return protocolRevision >= kAngleSnappingRevision || firmwareVersion >= kAngleSnappingFirmware;
}

bool capabilityFlag(const DeviceRecord& r) {
  switch (modelTraits(r.modelType).capability) {
    case CapabilityRule::On:
      return true;
    case CapabilityRule::WithAngleSnapping:
      return angleSnappingOffered(r.protocolRevision, r.firmwareVersion);
    case CapabilityRule::Off:
      break;
  }
  return false;
}

std::array<uint8_t, 4> defaultLevelSteps(int number) { return modelTraits(number).defaultLevels; }

int defaultLevelIndex(int number) { return modelTraits(number).defaultLevel; }

uint16_t defaultLiftValue(Generation g, int number) {
  const ModelTraits& m = modelTraits(number);
  return g == Generation::Short9 ? m.defaultLiftShort9 : m.defaultLiftLong64;
}

uint16_t decodeLiftValue(uint16_t stored, int number) {
  if (modelTraits(number).liftInLowByte && (stored >> 8) == kLiftMarker) return stored & 0xFF;
  return stored;
}

uint16_t encodeManualLiftValue(uint16_t value, int number) {
  if (modelTraits(number).liftInLowByte) return static_cast<uint16_t>(kLiftMarker << 8 | (value & 0xFF));
  return value;
}

int manualLiftMaximum(int number) {
  return modelTraits(number).liftInLowByte ? kLowByteLiftMaximum : kManualLiftMaximum;
}

int manualLiftDigits(int number) { return modelTraits(number).liftInLowByte ? kLowByteLiftDigits : kManualLiftDigits; }

}  // namespace qkal::device
