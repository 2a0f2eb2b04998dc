// Firmware images: what the programming job accepts for a chip, and the full inspection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firmware/FirmwareImage.h"
#include "sim/SyntheticFirmware.h"

namespace qkal::firmware {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes image2288() { return sim::makeSyntheticImage(sim::SimKind::Isp7500); }
Bytes imageE88b() { return sim::makeSyntheticImage(sim::SimKind::Isp7B00); }

Bytes headerOnly() {
  Bytes b = image2288();
  b.resize(256);
  return b;
}

void putText(Bytes& b, size_t offset, const char* text) { std::memcpy(b.data() + offset, text, std::strlen(text)); }

TEST(FirmwareImage, SyntheticImagesPassEveryCheckOfTheirChip) {
  for (const auto& [image, chip, family] : {std::tuple{image2288(), "SN8F2288", 2}, {imageE88b(), "SN8F22E88B", 12}}) {
    const ImageReport r = inspectImage(image);
    EXPECT_TRUE(r.ok()) << chip << ": " << describe(r.status);
    EXPECT_EQ(r.header.chip, chip);
    EXPECT_EQ(r.header.version, "1.41:0001");
    EXPECT_EQ(r.family, family);
    EXPECT_EQ(r.optionWords[2], 0xFA5A);
    PreparedImage prepared;
    ASSERT_EQ(prepareImage(image, chip, prepared), IspStatus::Ok);
    EXPECT_EQ(prepared.body.size(), image.size() - 256);
    EXPECT_EQ(prepared.checksum, r.bodySum);
  }
}

TEST(FirmwareImage, ProgrammingChecksRefuseImagesOfOtherChipsAndSizes) {
  Bytes renamed = image2288();
  putText(renamed, 0, "      SN8F2288B ");
  Bytes elsewhere = image2288();  // the name found in the header, but not in the chip field
  putText(elsewhere, 0, "                ");
  putText(elsewhere, 100, "SN8F2288 ");
  // Images that pass the name and size test but not the full inspection are never programmed.
  Bytes noMarker = image2288();
  noMarker[noMarker.size() - 4] = 0;
  Bytes accented = image2288();
  accented[3] = 0xE9;
  Bytes lastWord = image2288();
  lastWord.back() ^= 0x01;
  Bytes changedBody = image2288();
  changedBody[256 + 0x100] ^= 0x01;
  Bytes longer = image2288();
  longer.push_back(0);
  Bytes huge = imageE88b();
  huge.resize(0x9000, 0);  // cut to 0x8400, still not 33024
  struct Case {
    const char* what;
    Bytes image;
    const char* chip;
    IspStatus want;
  } cases[] = {
      {"2288 image for 2288", image2288(), "SN8F2288", IspStatus::Ok},
      {"2288 image for E88B", image2288(), "SN8F22E88B", IspStatus::ImageMismatch},
      {"E88B image for 2288", imageE88b(), "SN8F2288", IspStatus::ImageMismatch},
      {"header says SN8F2288B", renamed, "SN8F2288", IspStatus::ImageMismatch},
      {"name only further in the header", elsewhere, "SN8F2288", IspStatus::ImageMismatch},
      {"option marker missing", noMarker, "SN8F2288", IspStatus::ImageMismatch},
      {"non-ASCII byte in the chip field", accented, "SN8F2288", IspStatus::ImageMismatch},
      {"last word differs from the header", lastWord, "SN8F2288", IspStatus::ImageMismatch},
      {"body differs from its check word", changedBody, "SN8F2288", IspStatus::ImageMismatch},
      {"one byte longer", longer, "SN8F2288", IspStatus::ImageMismatch},
      {"cut at 0x8400", huge, "SN8F22E88B", IspStatus::ImageMismatch},
      {"200 bytes", Bytes(200, ' '), "SN8F2288", IspStatus::NoImage},
      {"header only", headerOnly(), "SN8F2288", IspStatus::NoImage},
      {"empty", Bytes{}, "SN8F2288", IspStatus::NoImage},
      {"no chip selected", image2288(), "", IspStatus::UnknownChip},
      {"chip without a sequence", image2288(), "SN8F2288B", IspStatus::NoImage},
  };
  for (const auto& c : cases) {
    PreparedImage out;
    out.checksum = 0x1234;
    EXPECT_EQ(prepareImage(c.image, c.chip, out), c.want) << c.what;
    if (c.want != IspStatus::Ok) {
      EXPECT_EQ(out.checksum, 0x1234) << c.what << ": refused image changed the output";
    }
  }
}

TEST(FirmwareImage, InspectionNamesTheFirstProblemOfEachBadInput) {
  const auto with = [](Bytes b, size_t offset, const char* text) {
    putText(b, offset, text);
    return b;
  };
  Bytes binaryHeader = image2288();
  binaryHeader[5] = 0x01;
  Bytes paddingJunk = image2288();
  paddingJunk[200] = 'x';
  Bytes noMarker = image2288();
  noMarker[noMarker.size() - 4] = 0;
  Bytes lastWord = image2288();
  lastWord.back() ^= 0x01;
  Bytes changedBody = imageE88b();
  changedBody[256 + 0x7000] ^= 0x10;
  Bytes tooLong = imageE88b();
  tooLong.resize(0x8401, 0xFF);
  struct Case {
    const char* what;
    Bytes image;
    ImageStatus want;
  } cases[] = {
      {"200 bytes", Bytes(200, ' '), ImageStatus::TooShort},
      {"header of 256 bytes", headerOnly(), ImageStatus::TooShort},
      {"too long", tooLong, ImageStatus::TooLong},
      {"control byte in the header", binaryHeader, ImageStatus::HeaderNotText},
      {"junk in the zero part", paddingJunk, ImageStatus::HeaderNotText},
      {"blank chip field", with(image2288(), 0, "                "), ImageStatus::NoChipName},
      {"unknown chip", with(image2288(), 0, "       SN9X0000 "), ImageStatus::UnknownChip},
      {"chip without sequence", with(image2288(), 0, "       SN8F2271 "), ImageStatus::NoImageRule},
      {"2288 header on E88B size", with(imageE88b(), 0, "       SN8F2288 "), ImageStatus::SizeMismatch},
      {"version without build", with(image2288(), 16, "       1.41     "), ImageStatus::BadVersion},
      {"field not hex", with(image2288(), 48, "0000300G"), ImageStatus::BadHexField},
      {"word count wrong", with(image2288(), 48, "00004000"), ImageStatus::WordCountMismatch},
      {"option marker missing", noMarker, ImageStatus::OptionMarkerMissing},
      {"last word differs", lastWord, ImageStatus::LastWordMismatch},
      {"programmed area differs from its check word", changedBody, ImageStatus::ChecksumMismatch},
  };
  for (const auto& c : cases) {
    const ImageReport r = inspectImage(c.image);
    EXPECT_EQ(r.status, c.want) << c.what << ": got " << describe(r.status);
    EXPECT_FALSE(r.problems.empty()) << c.what;
  }
}

// A synthetic test image is marked as such (in its header, and by its body for images without
// the header mark) and is refused for anything but a simulated boot loader; an unmarked image
// passes the same check for either target.
TEST(FirmwareImage, SyntheticImagesAreRefusedForRealDevices) {
  struct Case {
    sim::SimKind kind;
    const char* chip;
  };
  for (const Case c : {Case{sim::SimKind::Isp7500, "SN8F2288"}, Case{sim::SimKind::Isp7B00, "SN8F22E88B"}}) {
    SCOPED_TRACE(c.chip);
    const Bytes synthetic = sim::makeSyntheticImage(c.kind, {.seed = 5});
    Bytes bodyOnly = synthetic;  // the header mark removed: the body still shows what it is
    std::fill(bodyOnly.begin() + kSyntheticMarkAt, bodyOnly.begin() + kSyntheticMarkAt + kSyntheticMark.size(), 0);
    const Bytes plain = sim::makeSyntheticImage(c.kind, {.unmarked = true});

    EXPECT_TRUE(inspectImage(synthetic).ok());
    EXPECT_TRUE(inspectImage(synthetic).synthetic);
    EXPECT_TRUE(inspectImage(bodyOnly).synthetic);
    EXPECT_TRUE(inspectImage(plain).ok());
    EXPECT_FALSE(inspectImage(plain).synthetic);

    PreparedImage out;
    EXPECT_EQ(checkImageFor(synthetic, c.chip, false, out), IspStatus::SyntheticImage);
    EXPECT_TRUE(out.body.empty()) << "nothing handed out";
    EXPECT_EQ(checkImageFor(bodyOnly, c.chip, false, out), IspStatus::SyntheticImage);
    EXPECT_EQ(checkImageFor(synthetic, c.chip, true, out), IspStatus::Ok);
    EXPECT_TRUE(out.synthetic);
    EXPECT_EQ(checkImageFor(plain, c.chip, false, out), IspStatus::Ok);
    EXPECT_FALSE(out.synthetic);
    // The image checks come first: a synthetic image of the other chip is a mismatch.
    EXPECT_EQ(checkImageFor(synthetic, c.kind == sim::SimKind::Isp7500 ? "SN8F22E88B" : "SN8F2288", false, out),
              IspStatus::ImageMismatch);
  }
  // Anything else in the header's zero part is still junk.
  Bytes junk = sim::makeSyntheticImage(sim::SimKind::Isp7500);
  junk[kSyntheticMarkAt + kSyntheticMark.size()] = 'X';
  EXPECT_EQ(inspectImage(junk).status, ImageStatus::HeaderNotText);
}

}  // namespace
}  // namespace qkal::firmware
