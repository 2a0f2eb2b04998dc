#pragma once
// The in-system-programming side of the mouse's microcontrollers: the chip table (chip name ->
// family), the parameters of the two families the program programs, and the job status codes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qkal::firmware {

// The result of a programming job or of one of its set-up calls. The numbers are the boot
// loader library's own and are shown to the user as they are.
enum class IspStatus : uint16_t {
  Ok = 0,
  PasswordInvalid = 1,  // missing, not 8 characters, or not all digits
  VendorIdZero = 2,
  ProductIdZero = 3,
  UnknownChip = 4,    // chip name not in the chip table (or no chip selected)
  NoImage = 5,        // too short, or the family has no image rule
  ImageMismatch = 6,  // header names another chip, or the size is not the family's
  NoDevice = 7,       // no ISP device with the vendor and product ID
  EnterIspFailed = 8,
  IdentifierUnreadable = 10,
  IdentifierFamily = 11,  // chip identifier does not belong to the selected family
  IdentifierImage = 12,   // chip identifier does not match the image
  Protected = 13,         // non-zero protection byte (family 2)
  PasswordRejected = 14,
  PrepareFailed = 16,  // family 2
  EraseFailed = 17,
  ErasePollFailed = 18,
  NotBlank = 19,  // checksum after erase is not the blank value
  ProgramStartFailed = 20,
  PieceFailed = 21,
  OptionWordsFailed = 22,      // family 2: read or written
  OptionWordsDiffer = 23,      // family 2: read back differ from the image
  OptionMaskNotSet = 24,       // family 2: option words left as they are
  ChecksumUnreadable = 25,     // family 2: read failed; family 12: read failed or differs
  ChecksumDiffers = 26,        // family 2
  ExitFailed = 27,             // family 2
  OptionWordsUnreadable = 35,  // family 12, after programming
  Stopped = 40,                // the job was stopped before it finished
  SyntheticImage = 41,         // a synthetic test image, refused for anything but a simulated
                               // boot loader
};

// One English line for a status ("password rejected").
std::string_view describe(IspStatus status);

// The family of a chip name: a blank is appended when the name does not end in one, and the
// first table entry that begins with the result wins (so "SN8F2288" is family 2, never the
// "SN8F2288B" entry). Nothing when no entry matches.
std::optional<int> chipFamily(std::string_view name);

// The canonical name of the table entry chipFamily() matched (without its trailing blank).
std::optional<std::string_view> chipTableName(std::string_view name);

// Families whose chips report features through 9-byte reports (8 bytes and the report ID);
// the others use 65-byte reports.
inline constexpr int kFirstWideReportFamily = 9;
inline size_t featureReportLengthFor(int family) { return family < kFirstWideReportFamily ? 9 : 65; }

// What the programming sequence of a family needs (families 2 and 12 only; the values of
// family 12 are those of its SN8F22E88B sub-model).
struct FamilyParams {
  int family = 0;
  uint16_t identifier = 0;      // low 16 bits of the chip identifier
  size_t imageSize = 0;         // whole image in bytes, 256-byte header included
  uint32_t identifierWord = 0;  // word address in the body of the 32-bit chip identifier
  uint16_t eraseAddress = 0;
  uint8_t eraseParameter = 0;
  uint16_t blankChecksum = 0;  // what the checksum request answers on a blank chip
  size_t pieceCount = 0;
  size_t pieceSize = 0;      // bytes of image data per piece report
  size_t pieceOffset = 0;    // body offset of the first piece
  size_t checksumBytes = 0;  // body bytes covered by the final checksum, from offset 0
  uint32_t optionWord = 0;   // word address in the body of the option words
  uint8_t optionMask = 0;
  int eraseStepWaitMs = 0;  // one of 100 waits while the chip erases
  int pieceWaitMs = 0;
  int optionWordCount = 0;  // 32-bit option words read back (2 or 4)

  size_t bodySize() const { return imageSize - 256; }
  uint16_t programStartWord() const { return static_cast<uint16_t>(pieceOffset / 2); }
};

// The parameters of a family; nullptr for a family the program has no sequence for.
const FamilyParams* familyParams(int family);

inline constexpr int kFamilySn8f2288 = 2;
inline constexpr int kFamilySn8f22e88b = 12;

// The USB IDs of the mouse's microcontroller in programming mode: vendor 0x0C45, product 0x7500
// for the SN8F2288 family and 0x7B00 for the SN8F22E88B family (nothing for other families).
inline constexpr uint16_t kIspVendorId = 0x0C45;

// The enter-ISP request: sent to a boot loader before its sequence, and to a mouse in normal
// mode's feature interface to make it restart as its boot loader.
inline constexpr std::array<uint8_t, 8> kEnterIspBytes = {0xDB, 0x67, 0xF1, 0x0D, 0xAD, 0x89, 0x68, 0xBA};
std::optional<uint16_t> ispProductId(int family);

}  // namespace qkal::firmware
