#include "cli/FirmwareCommands.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "base/RegularFile.h"
#include "cli/ConfigSession.h"
#include "device/DeviceLink.h"
#include "device/Models.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareSettings.h"
#include "firmware/IspJob.h"
#include "firmware/UpgradeCheck.h"
#include "firmware/UpgradeImages.h"
#include "firmware/UpgradeRun.h"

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

// ---- firmware check / upgrade: the upgrade check and the upgrade, as the window runs them ----

struct UpgradeArgs {
  bool json = false;
  int model = 0;  // 0: not given
  std::string image;
  bool yes = false;
};

std::string ids(uint16_t vendor, uint16_t product) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04x:%04x", vendor, product);
  return buffer;
}

std::string_view actionKey(firmware::UpgradeAction a) {
  switch (a) {
    case firmware::UpgradeAction::None:
      return "none";
    case firmware::UpgradeAction::SeveralMice:
      return "severalMice";
    case firmware::UpgradeAction::Upgrade:
      return "upgrade";
    case firmware::UpgradeAction::AskModel:
      return "askModel";
  }
  return "none";
}

// The models an upgrade of the plan may program: its model, or the two it asks between.
std::vector<int> plannedModels(const firmware::UpgradePlan& plan) {
  if (plan.action == firmware::UpgradeAction::Upgrade) return {plan.modelIndex};
  if (plan.action == firmware::UpgradeAction::AskModel) return {plan.choices[0], plan.choices[1]};
  return {};
}

firmware::ImageLocation imageOf(int model) {
  return firmware::locateUpgradeImage(model, firmware::firmwareSettingsPath(), firmware::firmwareFolders());
}

std::string modelText(int model) {
  const auto& m = firmware::upgradeModel(model);
  return std::to_string(m.index) + " " + std::string(m.name) + " (" + std::string(m.chip) + ")";
}

void runCheck(CliContext& ctx, const UpgradeArgs& a) {
  auto& link = ctx.link();
  firmware::rescanAfterUpgrade(link);
  const firmware::UpgradePlan plan = firmware::planUpgrade(link);
  const auto isp = link.programmingModeCounts();
  const auto mice = link.records(link.devicePaths());

  if (a.json) {
    nlohmann::json out;
    out["action"] = actionKey(plan.action);
    out["attached"] = plan.attached;
    out["needing"] = plan.needing;
    out["mice"] = nlohmann::json::array();
    for (const auto& r : mice) {
      out["mice"].push_back({{"path", r.path},
                             {"productId", ids(r.vendorId, r.productId)},
                             {"firmwareVersion", r.firmwareVersion},
                             {"firmwareVariant", r.firmwareVariant},
                             {"needsUpgrade", device::FirmwareNeedsUpgrade(r)}});
    }
    out["programmingMode"] = {{"0c45:7500", isp.isp7500}, {"0c45:7b00", isp.isp7B00}};
    out["model"] = plan.action == firmware::UpgradeAction::Upgrade ? nlohmann::json(plan.modelIndex) : nullptr;
    out["choices"] =
        plan.action == firmware::UpgradeAction::AskModel ? nlohmann::json(plan.choices) : nlohmann::json::array();
    out["images"] = nlohmann::json::array();
    for (int model : plannedModels(plan)) {
      const auto where = imageOf(model);
      nlohmann::json folders = nlohmann::json::array();
      for (const auto& f : where.searched) folders.push_back(f.string());
      out["images"].push_back({{"model", model},
                               {"name", firmware::upgradeModel(model).name},
                               {"fileName", where.fileName},
                               {"found", where.found ? nlohmann::json(where.found->string()) : nullptr},
                               {"folders", folders}});
    }
    std::cout << out.dump(2) << "\n";
    return;
  }

  std::cout << "mice: " << mice.size() << ", in programming mode: " << isp.isp7500 + isp.isp7B00 << "\n";
  for (const auto& r : mice) {
    std::cout << "  " << ids(r.vendorId, r.productId) << "  firmware " << r.firmwareVersion << ", variant "
              << r.firmwareVariant << (device::FirmwareNeedsUpgrade(r) ? "  needs new firmware" : "  up to date")
              << "\n";
  }
  if (isp.isp7500 > 0) std::cout << "  0c45:7500  programming mode (SN8F2288: Q-KAL10WH or Q-KAL11WH)\n";
  if (isp.isp7B00 > 0) std::cout << "  0c45:7b00  programming mode (SN8F22E88B: Q-KAL20WH or Q-KAL21WH)\n";
  switch (plan.action) {
    case firmware::UpgradeAction::None:
      std::cout << "upgrade: none needed\n";
      return;
    case firmware::UpgradeAction::SeveralMice:
      std::cout << "upgrade: not with " << plan.attached
                << " devices attached: plug in only the mouse to upgrade (CAUTION!! Don't plugin more than one "
                   "mouse.)\n";
      return;
    case firmware::UpgradeAction::Upgrade:
      std::cout << "upgrade: model " << modelText(plan.modelIndex) << "\n";
      break;
    case firmware::UpgradeAction::AskModel:
      std::cout << "upgrade: the model is asked: " << modelText(plan.choices[0]) << " or " << modelText(plan.choices[1])
                << "\n";
      break;
  }
  for (int model : plannedModels(plan)) {
    const auto where = imageOf(model);
    if (where.found)
      std::cout << "image of model " << model << ": " << where.found->string() << "\n";
    else
      std::cout << "image of model " << model << ": missing. "
                << firmware::missingImageText(firmware::upgradeModel(model), where) << "\n";
  }
}

// One answer typed on the terminal; nothing at the end of the input.
std::optional<std::string> askLine(const std::string& question) {
  std::cout << question << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

bool interactive() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

void runUpgrade(CliContext& ctx, const UpgradeArgs& a) {
  auto& link = ctx.link();
  firmware::rescanAfterUpgrade(link);
  firmware::UpgradePlan plan = firmware::planUpgrade(link);
  switch (plan.action) {
    case firmware::UpgradeAction::None:
      std::cout << "no mouse needs new firmware\n";
      return;
    case firmware::UpgradeAction::SeveralMice:
      throw CommandError(std::to_string(plan.attached) +
                         " devices are attached: plug in only the mouse to upgrade (CAUTION!! Don't plugin more "
                         "than one mouse.)");
    case firmware::UpgradeAction::Upgrade:
      if (a.model != 0 && a.model != plan.modelIndex)
        throw UsageError("--model " + std::to_string(a.model) + ": the mouse is model " + modelText(plan.modelIndex));
      break;
    case firmware::UpgradeAction::AskModel: {
      const std::string question = "Which model is the mouse in programming mode? 1) " +
                                   std::string(firmware::upgradeModel(plan.choices[0]).name) + "  2) " +
                                   std::string(firmware::upgradeModel(plan.choices[1]).name);
      if (a.model != 0) {
        if (a.model != plan.choices[0] && a.model != plan.choices[1])
          throw UsageError("--model " + std::to_string(a.model) + ": the device in programming mode is model " +
                           modelText(plan.choices[0]) + " or " + modelText(plan.choices[1]));
        firmware::chooseModel(plan, a.model == plan.choices[0] ? 1 : 2);
      } else if (!interactive()) {
        throw UsageError(
            "the device in programming mode cannot tell its model: add --model " + std::to_string(plan.choices[0]) +
            " (" + std::string(firmware::upgradeModel(plan.choices[0]).name) + ") or --model " +
            std::to_string(plan.choices[1]) + " (" + std::string(firmware::upgradeModel(plan.choices[1]).name) + ")");
      } else {
        // Asked again until one of the two is picked, as the window does.
        while (plan.action == firmware::UpgradeAction::AskModel) {
          const auto answer = askLine(question + " [1/2]: ");
          if (!answer) throw CommandError("no model chosen: nothing was programmed");
          if (*answer == "1" || *answer == "2") firmware::chooseModel(plan, *answer == "1" ? 1 : 2);
        }
      }
      break;
    }
  }
  const auto& model = firmware::upgradeModel(plan.modelIndex);

  std::filesystem::path image;
  if (!a.image.empty()) {
    image = a.image;
  } else {
    const auto where = imageOf(plan.modelIndex);
    if (!where.found) throw CommandError(firmware::missingImageText(model, where));
    image = *where.found;
  }
  // The image is checked completely before the user is asked and before any device is touched.
  const auto checked = firmware::loadUpgradeImage(image, model, ctx.backend().simulated());
  if (checked.status == firmware::IspStatus::SyntheticImage)
    throw CommandError(checked.problem + " (--simulate=... runs simulated mice)");
  if (checked.status != firmware::IspStatus::Ok) throw CommandError(checked.problem);

  if (!a.yes) {
    const std::string what = "The mouse (" + modelText(plan.modelIndex) + ") is programmed with " + image.string() +
                             ". Don't remove the mouse while it is programmed.";
    if (!interactive()) throw UsageError(what + " Add --yes to go ahead.");
    const auto answer = askLine(what + " Go ahead? [y/N]: ");
    if (!answer || (*answer != "y" && *answer != "Y" && *answer != "yes")) {
      std::cout << "nothing was programmed\n";
      return;
    }
  }

  firmware::UpgradeRun run(ctx.backend(), ctx.clock());
  firmware::UpgradeRunOptions options;
  options.imageFile = image;
  ProgressBar bar("upgrading");
  options.onProgress = [&bar](int percent) { bar.update(percent / 100.0); };
  const firmware::UpgradeResult r = run.run(plan, options);
  bar.finish();
  switch (r.outcome) {
    case firmware::UpgradeOutcome::Upgraded:
      break;
    case firmware::UpgradeOutcome::NotStarted:
      throw CommandError("the upgrade did not start: " + r.problem);
    case firmware::UpgradeOutcome::Stopped:
      throw CommandError("the upgrade was stopped");
    case firmware::UpgradeOutcome::Failed:
      throw CommandError("Upgrade error. " + r.problem +
                         "; the mouse stays in programming mode: unplug it, plug it in again and run 'qkalctl "
                         "firmware upgrade' once more");
  }

  // The chip restarts into its new program: the mouse comes back under its own IDs.
  std::optional<device::DeviceRecord> back;
  for (int waited = 0; waited <= 5000 && !back; waited += 500) {
    ctx.clock().sleepMs(waited == 0 ? 1000 : 500);
    firmware::rescanAfterUpgrade(link);
    for (const auto& rec : link.records(link.devicePaths())) back = rec;
  }
  if (!back) throw CommandError("Upgrade finish. The mouse has not come back yet: unplug it and plug it in again");
  std::cout << "Upgrade finish. " << model.name << " (" << ids(back->vendorId, back->productId) << ") reports firmware "
            << back->firmwareVersion << ", variant " << back->firmwareVariant << "\n";
  if (device::FirmwareNeedsUpgrade(*back))
    throw CommandError("the mouse still reports firmware that needs an upgrade: the image is not the one it needs");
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

  auto c = std::make_shared<UpgradeArgs>();
  CLI::App* check = fw->add_subcommand(
      "check", "What the upgrade check finds: mice needing new firmware, devices in programming mode, the images");
  check->add_flag("--json", c->json, "Print the result as JSON");
  check->callback([&ctx, c] { runCheck(ctx, *c); });

  auto u = std::make_shared<UpgradeArgs>();
  CLI::App* upgrade = fw->add_subcommand(
      "upgrade", "Upgrade the attached mouse's firmware with the installed image of its model, as the window does");
  upgrade->add_option("--model", u->model, "The model of a mouse in programming mode: 1-4")->check(CLI::Range(1, 4));
  upgrade->add_option("--image", u->image, "Program this image file instead of the installed one");
  upgrade->add_flag("--yes", u->yes, "Do not ask before programming");
  upgrade->callback([&ctx, u] { runUpgrade(ctx, *u); });
}

}  // namespace qkal::cli
