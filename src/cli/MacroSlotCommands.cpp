#include "cli/MacroSlotCommands.h"
#include "cli/TerminalText.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "base/Utf.h"
#include "cli/CommandWords.h"
#include "cli/ConfigSession.h"
#include "macro/DeviceMacroStore.h"
#include "macro/MacroFile.h"

namespace qkal::cli {

namespace {

void checkStore(macro::StoreStatus status, const macro::DeviceMacroStore& store, const ConfigSession& session,
                const std::string& what) {
  switch (status) {
    case macro::StoreStatus::Ok:
      return;
    case macro::StoreStatus::InvalidSlot:
      throw UsageError(what + ": the slot is empty");
    case macro::StoreStatus::DeviceError:
      throw CommandError(what + " failed: " + std::string(device::describe(store.lastDeviceStatus())));
    default:
      throw CommandError(toUtf8(macro::StoreStatusMessage(status, session.strings())));
  }
}

struct SlotArgs {
  std::string slot;
  std::string file;
};

void listSlots(CliContext& ctx) {
  ConfigSession session(ctx);
  macro::DeviceMacroStore store(session.sync());
  const auto& slots = session.settings().macroSlots;
  for (size_t i = 0; i < slots.size(); ++i) {
    const auto& m = slots[i];
    if (m.start == 0) continue;
    std::cout << "slot " << i + 1 << ": \"" << terminalText(m.name) << "\"  start 0x" << std::hex << m.start
              << "  data 0x" << m.dataAddress << std::dec << "  total " << m.totalLength << "  mode " << int(m.mode)
              << " (" << runModeWord(m.mode) << ")\n";
  }
  std::cout << "free macro memory: " << store.freeMemory() << " bytes\n";
}

void writeSlot(CliContext& ctx, const SlotArgs& a) {
  const int slot = parseOrdinal(a.slot, device::kMacroSlotCount, "SLOT");
  macro::MacroFileData file;
  const macro::MacroFileStatus fs = macro::LoadMacroFile(a.file, file);
  if (fs == macro::MacroFileStatus::NotMacroFile) throw UsageError("FILE must end in .mf: " + a.file);
  if (fs != macro::MacroFileStatus::Ok)
    throw CommandError("cannot read " + a.file + ": " + std::string(macro::describe(fs)));
  ConfigSession session(ctx);
  macro::DeviceMacroStore store(session.sync());
  ProgressBar bar("writing");
  const auto st = store.WriteMacroToSlot(slot, file.header.runMode(), file.header.name, file.items,
                                         [&bar](double v) { bar.update(v); });
  bar.finish();
  checkStore(st, store, session, "writing the macro");
  const auto& m = session.settings().macroSlots[static_cast<size_t>(slot)];
  std::cout << "slot " << slot + 1 << ": \"" << terminalText(m.name) << "\"  start 0x" << std::hex << m.start
            << std::dec << "  total " << m.totalLength << "  free macro memory: " << store.freeMemory() << " bytes\n";
}

void readSlot(CliContext& ctx, const SlotArgs& a) {
  const int slot = parseOrdinal(a.slot, device::kMacroSlotCount, "SLOT");
  if (!macro::HasMacroFileExtension(a.file)) throw UsageError("FILE must end in .mf: " + a.file);
  ConfigSession session(ctx);
  macro::DeviceMacroStore store(session.sync());
  macro::StoredMacro m;
  ProgressBar bar("reading");
  const auto st = store.ReadMacroFromSlot(slot, m, [&bar](double v) { bar.update(v); });
  bar.finish();
  checkStore(st, store, session, "reading macro slot " + a.slot);
  const auto fs = macro::SaveMacroFile(a.file, m.name, static_cast<int32_t>(m.mode), m.items);
  if (fs != macro::MacroFileStatus::Ok)
    throw CommandError("cannot write " + a.file + ": " + std::string(macro::describe(fs)));
}

void deleteSlot(CliContext& ctx, const SlotArgs& a) {
  const int slot = parseOrdinal(a.slot, device::kMacroSlotCount, "SLOT");
  ConfigSession session(ctx);
  macro::DeviceMacroStore store(session.sync());
  if (session.settings().macroSlots[static_cast<size_t>(slot)].start == 0)
    throw UsageError("macro slot " + a.slot + " is empty");
  checkStore(store.DeleteMacroSlot(slot), store, session, "deleting the macro");
}

void compact(CliContext& ctx) {
  ConfigSession session(ctx);
  macro::DeviceMacroStore store(session.sync());
  ProgressBar bar("compacting");
  device::FlagGuard busy(session.sync().bulkWriteBusy());
  const auto st = store.CompactMacroMemory([&bar](double v) { bar.update(v); });
  bar.finish();
  checkStore(st, store, session, "compacting the macro memory");
}

// The directory and the buttons checked against each other (the load's check); with `repair`
// the mouse is repaired under the store lock: buttons that run a missing macro get their
// factory default, broken entries are cleared.
void checkMacros(CliContext& ctx, bool repair) {
  ConfigSession session(ctx);
  if (repair) {
    device::SettingsSync::StoreLock lock(session.sync());
    const device::SyncResult r = session.sync().RefreshMacroState(true);
    if (!r.ok()) throw CommandError("repairing the macro memory failed: " + device::describe(r));
  }
  const auto& findings = session.settings().macroFindings;
  for (const device::MacroFinding& f : findings)
    std::cout << (repair && device::repairable(f) ? "repaired: " : "") << device::describe(f) << "\n";
  const bool open = std::any_of(findings.begin(), findings.end(),
                                [repair](const device::MacroFinding& f) { return !repair || !device::repairable(f); });
  if (findings.empty()) std::cout << "macro memory: consistent\n";
  if (open && !repair) throw CommandError("the macro memory is inconsistent (qkalctl macro check --repair repairs it)");
}

}  // namespace

void registerMacroSlotCommands(CLI::App& app, CliContext& ctx) {
  CLI::App* macroCmd = commandGroup(app, "macro", "Macro tools");
  auto a = std::make_shared<SlotArgs>();
  macroCmd->add_subcommand("slots", "List the macros stored in the first listed mouse and its free macro memory")
      ->callback([&ctx] { listSlots(ctx); });
  CLI::App* write = macroCmd->add_subcommand("write", "Store the macro of a .mf file in slot SLOT (1-80) of the mouse");
  write->add_option("SLOT", a->slot, "Slot 1 to 80")->required();
  write->add_option("FILE", a->file, "Macro file (.mf)")->required();
  write->callback([&ctx, a] { writeSlot(ctx, *a); });
  CLI::App* read = macroCmd->add_subcommand("read", "Save the macro of slot SLOT (1-80) as a .mf file");
  read->add_option("SLOT", a->slot, "Slot 1 to 80")->required();
  read->add_option("FILE", a->file, "Macro file to write (.mf)")->required();
  read->callback([&ctx, a] { readSlot(ctx, *a); });
  CLI::App* del = macroCmd->add_subcommand("delete", "Delete the macro of slot SLOT; its buttons get their defaults");
  del->add_option("SLOT", a->slot, "Slot 1 to 80")->required();
  del->callback([&ctx, a] { deleteSlot(ctx, *a); });
  macroCmd->add_subcommand("compact", "Move the stored macros together at the start of the macro memory")
      ->callback([&ctx] { compact(ctx); });
  auto repair = std::make_shared<bool>(false);
  CLI::App* check = macroCmd->add_subcommand(
      "check", "Check the macro directory and the buttons against each other; exit 1 when something is inconsistent");
  check->add_flag("--repair", *repair, "Release buttons that run a missing macro and clear broken entries");
  check->callback([&ctx, repair] { checkMacros(ctx, *repair); });
}

}  // namespace qkal::cli
