#pragma once
// What the program knows about each mouse, as data: the two generations (configuration
// interface, button counts, picture, firmware thresholds), the four products and the model types
// the mice report (reset defaults, lift encoding, DPI range). Code asks these tables; it does not
// compare model or firmware numbers of its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "device/Generation.h"

namespace qkal::platform {
struct HidInterfaceInfo;
}

namespace qkal::device {

struct DeviceRecord;

inline constexpr int kDpiPerStep = 50;  // one sensitivity step

// The picture the main window draws of a mouse.
enum class MousePicture { QKal10, QKal20 };

struct GenerationModel {
  Generation generation;
  std::string_view name;  // the model name the user sees
  MousePicture picture;
  // The configuration interface: USB interface number, top-level collection, feature length.
  int interfaceNumber;
  uint16_t usagePage;
  uint16_t usage;
  size_t featureReportLength;
  int deviceButtons;  // buttons per profile in memory
  int uiButtons;      // buttons the window shows
  // Firmware from which the run mode is read from indexed string 198 (0: never asked).
  int infoStringFirmware;
  // Firmware from which the enable-flag check boxes are offered (0: always).
  int enableFlagsFirmware;
  // Firmware below this needs an upgrade.
  int upgradeBelowFirmware;
  // The version line shows firmware minus this (never below 0).
  int firmwareDisplayBase;
};

struct ProductModel {
  uint16_t productId;
  Generation generation;
  // The firmware variant made for the sibling product: a mouse running it needs an upgrade.
  int foreignVariant;
};

// When a model type raises the capability flag of the load.
enum class CapabilityRule { Off, On, WithAngleSnapping };

struct ModelTraits {
  int number;                            // as the mouse reports it; kOtherModel for every model not listed
  std::array<uint8_t, 4> defaultLevels;  // reset steps of levels 1..4 (X and Y equal)
  int defaultLevel;                      // level index the reset makes current
  uint16_t defaultLiftShort9;
  uint16_t defaultLiftLong64;
  // The mouse keeps its lift value in the low byte under the marker kLiftMarker in the high
  // byte; the manual value is at most 255 (3 digits) instead of 3000 (5 digits).
  bool liftInLowByte;
  int short9MaxDpiStep;  // 0: the Short9 status reply gives it
  CapabilityRule capability;
};

inline constexpr int kOtherModel = -1;
inline constexpr uint8_t kLiftMarker = 0x12;
inline constexpr int kManualLiftMaximum = 3000;
inline constexpr int kManualLiftDigits = 5;
inline constexpr int kLowByteLiftMaximum = 255;
inline constexpr int kLowByteLiftDigits = 3;
// Angle snapping is offered from this firmware, or from this protocol revision on.
inline constexpr int kAngleSnappingFirmware = 36;
inline constexpr int kAngleSnappingRevision = 2;

inline constexpr std::array<GenerationModel, 2> kGenerations{{
    {Generation::Short9, "Q-KAL10", MousePicture::QKal10, 0, kShort9UsagePage, kShort9Usage, kShort9ReportLength, 16,
     12, 28, 34, 36, 35},
    {Generation::Long64, "Q-KAL20", MousePicture::QKal20, 1, kLong64UsagePage, kLong64Usage, kLong64ReportLength, 24,
     18, 0, 0, 12, 11},
}};

inline constexpr std::array<ProductModel, 4> kProducts{{
    {0x0E01, Generation::Short9, 2},
    {0x0E02, Generation::Short9, 1},
    {0x0E03, Generation::Long64, 4},
    {0x0E04, Generation::Long64, 3},
}};

inline constexpr std::array<ModelTraits, 5> kModelTraits{{
    {6, {8, 16, 32, 48}, 2, 0x5050, 0x5050, false, 0, CapabilityRule::On},
    {11, {20, 40, 60, 100}, 1, 0x5050, 0x5050, false, 0, CapabilityRule::On},
    {12, {16, 32, 48, 70}, 1, 0xB6F5, 0x12F5, true, 70, CapabilityRule::WithAngleSnapping},
    {13, {8, 16, 32, 48}, 2, 0x1296, 0x5050, true, 48, CapabilityRule::WithAngleSnapping},
    {kOtherModel, {8, 16, 32, 48}, 2, 0x5050, 0x5050, false, 0, CapabilityRule::Off},
}};

// The mouse's microcontroller in programming mode (its boot loader), by chip family.
inline constexpr uint16_t kProgrammingModeVendorId = 0x0C45;
inline constexpr uint16_t kProgrammingModeProduct7500 = 0x7500;
inline constexpr uint16_t kProgrammingModeProduct7B00 = 0x7B00;

constexpr const GenerationModel& generationModel(Generation g) {
  return g == Generation::Short9 ? kGenerations[0] : kGenerations[1];
}
// The product of vendor and product ID; null for any other device.
const ProductModel* findProduct(uint16_t vendorId, uint16_t productId);
// The row of a model type (the kOtherModel row for types not listed).
const ModelTraits& modelTraits(int number);

// The generation whose configuration interface `info` is: our vendor, a product of that
// generation, its interface number, collection and feature report length. Nothing otherwise.
std::optional<Generation> configurationInterface(const platform::HidInterfaceInfo& info);

// Whether the attached mouse runs firmware that must be upgraded (too old, or made for the
// sibling product).
bool FirmwareNeedsUpgrade(const DeviceRecord& record);
// The firmware number of the version line.
int displayedFirmware(Generation g, int firmwareVersion);
bool enableFlagsOffered(Generation g, int firmwareVersion);
bool angleSnappingOffered(int protocolRevision, int firmwareVersion);
// The capability flag of a loaded mouse.
bool capabilityFlag(const DeviceRecord& record);

// Reset defaults: the four level steps and the lift value.
std::array<uint8_t, 4> defaultLevelSteps(int modelType);
int defaultLevelIndex(int modelType);
uint16_t defaultLiftValue(Generation g, int modelType);
// The lift value as the model keeps it: low-byte models drop the marker high byte.
uint16_t decodeLiftValue(uint16_t stored, int modelType);
// The two bytes a manually set lift value is stored as (marker high byte on low-byte models).
uint16_t encodeManualLiftValue(uint16_t value, int modelType);
// The largest manual lift value and its number of digits.
int manualLiftMaximum(int modelType);
int manualLiftDigits(int modelType);

}  // namespace qkal::device
