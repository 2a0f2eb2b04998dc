#include "cli/FirmwareCommands.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "base/RegularFile.h"
#include "cli/ConfigSession.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareSettings.h"
#include "firmware/IspJob.h"

namespace qkal::cli {

namespace {

using namespace std::chrono_literals;

struct FirmwareArgs {
  std::string file;
  std::string chip;
};

// Reads at most one byte more than any image may hold: a longer file is refused by the checks
// without being read whole.
// Only a regular file is read: a FIFO or a device node is refused before a byte is read.
std::vector<uint8_t> readImageFile(const std::string& file) {
  const int fd = OpenRegularFile(file);
  if (fd < 0) {
    if (errno == EINVAL) throw CommandError("cannot read " + file + ": not a regular file");
    throw CommandError("cannot open " + file + ": " + std::strerror(errno));
  }
  std::vector<uint8_t> bytes(firmware::kMaxImageSize + 1);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw CommandError("cannot read " + file);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

std::string hex(uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

void runInfo(const FirmwareArgs& a) {
  const auto bytes = readImageFile(a.file);
  const firmware::ImageReport r = firmware::inspectImage(bytes);
  std::cout << "file:          " << a.file << "\n";
  if (bytes.size() > firmware::kMaxImageSize)
    std::cout << "size:          more than " << firmware::kMaxImageSize << " bytes\n";
  else
    std::cout << "size:          " << r.length << " bytes\n";
  std::cout << "chip:          " << (r.header.chip.empty() ? "-" : r.header.chip);
  if (r.family) std::cout << " (family " << *r.family << ")";
  std::cout << "\nversion:       " << (r.header.version.empty() ? "-" : r.header.version) << "\n";
  std::cout << "header fields:";
  for (const auto& f : r.header.fields) std::cout << " " << (f ? hex(*f, 8) : std::string("?"));
  std::cout << "\n";
  if (r.bodyLength > 0) {
    std::cout << "body:          " << r.bodyLength << " bytes, sum " << hex(r.bodySum, 4);
    if (r.programSum) std::cout << ", programmed-area sum " << hex(*r.programSum, 4);
    std::cout << "\noption words: ";
    for (uint16_t w : r.optionWords) std::cout << " " << hex(w, 4);
    std::cout << "\n";
  }
  if (r.synthetic)
    std::cout << "note:          a synthetic test image, not firmware: programmed only into a simulated boot loader\n";
  if (r.ok()) {
    std::cout << "checks:        ok\n";
    return;
  }
  std::cout << "checks:        " << r.problems.size() << " problem" << (r.problems.size() == 1 ? "" : "s") << "\n";
  for (const auto p : r.problems) std::cout << "  - " << firmware::describe(p) << "\n";
  throw CommandError("invalid firmware image " + a.file + ": " + std::string(firmware::describe(r.status)));
}

[[noreturn]] void failed(const std::string& what, firmware::IspStatus status, const std::string& advice = {}) {
  throw CommandError(what + ": status " + std::to_string(static_cast<int>(status)) + ", " +
                     std::string(firmware::describe(status)) + advice);
}

// What to do after a programming run failed: a refused password is a matter of firmware.ini;
// otherwise the chip may hold no program and stays in programming mode until it is flashed.
std::string flashAdvice(firmware::IspStatus status) {
  if (status == firmware::IspStatus::PasswordRejected)
    return "; check the chip's ISP password in firmware.ini beside qkalctl";
  return "; the mouse stays in programming mode: unplug it, plug it in again and run the same "
         "'qkalctl firmware flash' once more";
}

void runFlash(CliContext& ctx, const FirmwareArgs& a) {
  const auto family = firmware::chipFamily(a.chip);
  const auto product = family ? firmware::ispProductId(*family) : std::nullopt;
  if (!product)
    throw UsageError("--chip: " + a.chip + " is not a chip this program can program (SN8F2288 or SN8F22E88B)");
  const auto bytes = readImageFile(a.file);
  // The image is checked completely before any device is touched; a synthetic test image goes
  // only into a simulated boot loader.
  firmware::PreparedImage prepared;
  const auto checked = firmware::checkImageFor(bytes, a.chip, ctx.backend().simulated(), prepared);
  if (checked == firmware::IspStatus::SyntheticImage)
    throw CommandError("firmware image " + a.file +
                       " is a synthetic test image, not firmware: it is programmed only into a simulated boot "
                       "loader (--simulate=isp7500 or isp7b00), never into a real mouse");
  if (checked != firmware::IspStatus::Ok) failed("firmware image " + a.file + " refused for " + a.chip, checked);
  const auto password = firmware::ispPassword(firmware::firmwareSettingsPath(), a.chip);
  if (!password) throw CommandError("firmware.ini beside qkalctl has no ISP password for " + a.chip);

  firmware::IspJob job(ctx.backend(), ctx.clock());
  if (!job.setPassword(*password))
    throw CommandError("the ISP password for " + a.chip + " in firmware.ini: " + job.message());
  if (!job.setChip(a.chip) || !job.setVendorId(firmware::kIspVendorId) || !job.setProductId(*product))
    failed("programming set-up", job.status());
  if (job.findDevices(firmware::kIspVendorId, *product) == 0) {
    char ids[32];
    std::snprintf(ids, sizeof ids, "%04x:%04x", firmware::kIspVendorId, *product);
    throw CommandError(std::string("no device in programming mode (") + ids + ") found");
  }
  if (!job.setImage(bytes)) failed("firmware image " + a.file, job.status());

  ProgressBar bar("programming");
  if (const auto s = job.start(); s != firmware::IspStatus::Ok) failed("programming", s, flashAdvice(s));
  int progress = 0;
  while (!job.finished()) {
    progress = job.waitForProgress(progress, 200ms);
    bar.update(progress / 100.0);
  }
  bar.finish();
  const auto status = job.status();
  if (status != firmware::IspStatus::Ok && status != firmware::IspStatus::OptionMaskNotSet)
    failed("programming failed", status, flashAdvice(status));
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(job.elapsedMs()) / 1000.0);
  if (job.skippedDevices() > 0) {
    std::cout << "the chip already carries this image's identifier with a sub-model mark: left as it is\n";
    return;
  }
  std::cout << "programmed and verified: " << a.file << " into " << a.chip << " (" << job.transfers() << " transfers, "
            << seconds << " s)\n";
  if (status == firmware::IspStatus::OptionMaskNotSet) std::cout << "note: " << firmware::describe(status) << "\n";
}

}  // namespace

void registerFirmwareCommands(CLI::App& app, CliContext& ctx) {
  CLI::App* fw = app.add_subcommand("firmware", "Firmware images and programming mode");
  fw->require_subcommand(1);

  auto i = std::make_shared<FirmwareArgs>();
  CLI::App* info = fw->add_subcommand("info", "Show and check a firmware image file (header, chip, version, size)");
  info->add_option("file", i->file, "FILE")->required();
  info->callback([i] { runInfo(*i); });

  auto f = std::make_shared<FirmwareArgs>();
  CLI::App* flash =
      fw->add_subcommand("flash", "Program a firmware image into a mouse in programming mode (erase, write, verify)");
  flash->add_option("file", f->file, "FILE")->required();
  flash->add_option("--chip", f->chip, "Target chip: SN8F2288 (Q-KAL10) or SN8F22E88B (Q-KAL20)")->required();
  flash->callback([&ctx, f] { runFlash(ctx, *f); });
}

}  // namespace qkal::cli
