#include "sim/SimIspLoader.h"

#include <algorithm>

namespace qkal::sim {

namespace {

constexpr std::array<uint8_t, 8> kEnterIsp = {0xDB, 0x67, 0xF1, 0x0D, 0xAD, 0x89, 0x68, 0xBA};
constexpr uint32_t kAccepted = 0xFAFAFAFA;
constexpr uint8_t kErased = 0xFF;

uint32_t le32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

SimIspLoader::SimIspLoader(const DeviceSetup& setup, platform::Clock& clock)
    : chip_(ispChipOf(setup.kind)),
      setup_(setup),
      clock_(clock),
      identifier_(setup.ispChipIdGiven ? setup.ispChipId : chip_.identifier),
      program_(chip_.programBytes, kErased),
      reply_(chip_.reportLength, 0),
      earlierReply_(chip_.reportLength, 0) {
  // The chip's password: the device string's, else the one the program ships with.
  std::string text = setup.ispPassword;
  if (text.empty()) text = shippedIspPassword(chip_.chip).value_or("");
  if (text.size() >= 8 && std::all_of(text.begin(), text.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) {
    for (size_t k = 0; k < 4; ++k)
      password_[k] = static_cast<uint8_t>((text[2 * k] - '0') << 4 | (text[2 * k + 1] - '0'));
    passwordKnown_ = true;
  }
  // A factory-fresh chip holds some program and option words with the option mask set.
  for (size_t i = chip_.firstWritable; i < chip_.checksumBytes; ++i) program_[i] = static_cast<uint8_t>(i * 7);
  options_ = {0x00000002, 0x0000FA5A, 0, 0};
}

void SimIspLoader::powerOn() {
  entered_ = false;
  unlocked_ = false;
  erasePending_ = false;
  eraseUntil_ = 0;
  piecesLeft_ = 0;
  readyAt_ = 0;
  std::fill(reply_.begin(), reply_.end(), 0);
}

bool SimIspLoader::blank() const {
  return std::all_of(program_.begin(), program_.begin() + static_cast<std::ptrdiff_t>(chip_.checksumBytes),
                     [](uint8_t b) { return b == kErased; });
}

uint16_t SimIspLoader::checksum() const {
  if (blank()) return chip_.blankChecksum;
  uint32_t sum = 0;
  for (size_t i = 0; i < chip_.checksumBytes; ++i) sum += program_[i];
  return static_cast<uint16_t>(sum);
}

int SimIspLoader::replyDelayMs(std::span<const uint8_t> c) {
  if (c.size() < 4) return 0;
  switch (c[0]) {
    case 0x01:  // read identifier
    case 0x02:  // unlock
    case 0x03:  // prepare
    case 0x05:  // program start
      return 5;
    case 0x06:  // checksum
      return 150;
    case 0x08:  // write option word: the second one needs 50 ms before its status is read
      return c[3] == 1 ? 50 : 0;
    default:
      return 0;
  }
}

std::vector<uint8_t> SimIspLoader::reply() {
  if (!erasePending_ && clock_.nowMs() < readyAt_) ++earlyReads_;
  return visible();
}

std::vector<uint8_t> SimIspLoader::visible() const {
  if (!erasePending_) return clock_.nowMs() >= readyAt_ ? reply_ : earlierReply_;
  // The completion poll of an erase: accepted once the erase time has passed.
  std::vector<uint8_t> r(chip_.reportLength, 0);
  const std::array<uint8_t, 4> head = {0x04, 0xAA, 0x55, 0x00};
  std::copy(head.begin(), head.end(), r.begin() + 1);
  if (!erasing()) std::fill(r.begin() + 5, r.begin() + 9, 0xFA);
  return r;
}

void SimIspLoader::answer(std::span<const uint8_t> c, uint32_t value) {
  std::fill(reply_.begin(), reply_.end(), 0);
  std::copy_n(c.begin(), 4, reply_.begin() + 1);
  for (size_t k = 0; k < 4; ++k) reply_[5 + k] = static_cast<uint8_t>(value >> (8 * k));
}

SimIspLoader::Effect SimIspLoader::handle(std::span<const uint8_t> report) {
  if (report.size() != chip_.reportLength || report[0] != 0) return Effect::None;
  const auto payload = report.subspan(1);
  if (piecesLeft_ > 0) {
    ++pieceIndex_;
    if (setup_.ispUnplugPiece != 0 && pieceIndex_ == setup_.ispUnplugPiece && !unplugSpent_) {
      unplugSpent_ = true;
      return Effect::Unplug;
    }
    piece(payload.first(pieceSize_));
    return Effect::None;
  }
  earlierReply_ = visible();
  const auto c = payload.first(8);
  const bool restart = c[0] == 0x07 && c[1] == 0xAA && c[2] == 0x55 && entered_ && programComplete_;
  command(c);
  readyAt_ = clock_.nowMs() + replyDelayMs(c);
  return restart ? Effect::Restart : Effect::None;
}

void SimIspLoader::piece(std::span<const uint8_t> data) {
  if (writeAt_ + data.size() <= program_.size()) {
    std::copy(data.begin(), data.end(), program_.begin() + static_cast<std::ptrdiff_t>(writeAt_));
    if (setup_.ispCorruptPiece != 0 && pieceIndex_ == setup_.ispCorruptPiece) program_[writeAt_] ^= 0x01;
    ++piecesWritten_;
  }
  writeAt_ += data.size();
  if (--piecesLeft_ == 0) programComplete_ = true;
}

void SimIspLoader::command(std::span<const uint8_t> c) {
  if (std::equal(c.begin(), c.end(), kEnterIsp.begin())) {
    entered_ = true;
    unlocked_ = false;
    exited_ = false;
    erasePending_ = false;
    std::fill(reply_.begin(), reply_.end(), 0);
    return;
  }
  erasePending_ = false;
  if (!entered_ || c[1] != 0xAA || c[2] != 0x55 || erasing()) {
    std::fill(reply_.begin(), reply_.end(), 0);
    return;
  }
  const uint8_t code = c[0];
  const uint8_t sub = c[3];
  const uint32_t parameter = le32(&c[4]);
  switch (code) {
    case 0x01:  // read identifier
      answer(c, identifier_);
      return;
    case 0x02:  // unlock
      unlocked_ = passwordKnown_ && std::equal(password_.begin(), password_.end(), c.begin() + 4);
      if (!unlocked_) ++unlockFailures_;
      answer(c, unlocked_ ? kAccepted : 0);
      return;
    case 0x03:  // prepare
      answer(c, unlocked_ ? kAccepted : 0);
      return;
    case 0x04: {  // erase: no reply; the next read is the completion poll
      const uint16_t address = static_cast<uint16_t>(parameter);
      if (!unlocked_ || address != 0 || c[6] != chip_.eraseParameter) {
        refuse(c);
        return;
      }
      std::fill(program_.begin() + static_cast<std::ptrdiff_t>(chip_.firstWritable), program_.end(), kErased);
      programComplete_ = false;
      eraseUntil_ = clock_.nowMs() + chip_.eraseMs;
      erasePending_ = true;
      return;
    }
    case 0x05: {  // program start: the next `count` reports are data pieces
      const size_t start = static_cast<uint16_t>(parameter) * size_t{2};
      const size_t count = parameter >> 16;
      pieceSize_ = chip_.reportLength - 1;
      if (!unlocked_ || start != chip_.firstWritable || count == 0 || start + count * pieceSize_ > program_.size()) {
        refuse(c);
        return;
      }
      piecesLeft_ = count;
      pieceIndex_ = 0;
      writeAt_ = start;
      answer(c, kAccepted);
      return;
    }
    case 0x06: {  // checksum
      if (!unlocked_) {
        refuse(c);
        return;
      }
      const uint16_t sum = checksum();
      answer(c, 0xFAFAu | static_cast<uint32_t>(sum) << 16);
      return;
    }
    case 0x07:  // exit: the chip restarts into its program
      entered_ = false;
      unlocked_ = false;
      exited_ = true;
      std::fill(reply_.begin(), reply_.end(), 0);
      return;
    case 0x08:  // write option word
      if (!unlocked_ || sub >= chip_.writableOptionWords) {
        refuse(c);
        return;
      }
      options_[sub] = parameter;
      answer(c, kAccepted);
      return;
    case 0x09:  // read option word
      if (sub >= chip_.optionWordCount) {
        refuse(c);
        return;
      }
      answer(c, options_[sub]);
      return;
    default:
      refuse(c);
      return;
  }
}

}  // namespace qkal::sim
