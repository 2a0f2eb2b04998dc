// qkalctl keys and qkalctl scancode CODE: the key-name and consumer-key tables and the HID usage
// of a keyboard scan code. Consumer-key names come from the language chosen with --lang.
#include "cli/TextCommands.h"
#include "cli/TerminalText.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "base/Hex.h"
#include "base/Utf.h"
#include "cli/CommandWords.h"
#include "settings/KeyTables.h"
#include "settings/Strings.h"

namespace qkal::cli {
namespace {

std::string hex(uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*x", digits, value);
  return buf;
}

// One line per key: control characters inside a name are escaped.
std::string printable(std::u16string_view name) { return terminalText(name); }

void printKeys(const CliContext& ctx) {
  const auto& scan = settings::scanCodeTable();
  std::cout << "usage  scan    name\n";
  for (const auto& e : settings::keyNameTable()) {
    const uint32_t code = e.usage >= 0 && e.usage < 256 ? scan[static_cast<size_t>(e.usage)] : 0;
    std::cout << hex(static_cast<uint32_t>(e.usage), 2) << "   " << (code ? hex(code, 4) : std::string("-     "))
              << "  " << printable(e.name) << "\n";
  }
  const settings::StringTable strings = cliStrings(ctx);
  std::cout << "\nconsumer  name\n";
  for (const auto& e : settings::consumerKeyTable())
    std::cout << hex(static_cast<uint32_t>(e.usage), 4) << "    "
              << printable(settings::consumerKeyName(e.usage, strings).value_or(u"")) << "\n";
}

void printScanCode(const std::string& text) {
  const auto code = parseNumber(text);
  if (!code || *code > 0xFFFFFFFFu)
    throw UsageError("scan code must be a number (decimal or 0x hex, E0 keys with 0xE000 added), not '" + text + "'");
  const uint8_t usage = settings::usageFromScanCode(static_cast<uint32_t>(*code));
  std::cout << "scan code " << hex(static_cast<uint32_t>(*code), 2) << ": ";
  if (usage == 0) {
    std::cout << "no usage (0)\n";
    return;
  }
  std::cout << "usage " << hex(usage, 2) << " (" << int(usage) << ")";
  if (const auto name = settings::keyName(usage)) std::cout << " " << printable(*name);
  std::cout << "\n";
}

}  // namespace

void registerTextCommands(CLI::App& app, CliContext& ctx) {
  CLI::App* keys = app.add_subcommand(
      "keys", "List the HID keyboard usages with their scan codes and names, then the consumer keys");
  keys->callback([&ctx] { printKeys(ctx); });

  auto code = std::make_shared<std::string>();
  CLI::App* scancode = app.add_subcommand("scancode", "Show the HID keyboard usage of a set-1 scan code");
  scancode->add_option("CODE", *code, "Scan code, decimal or 0x hex; E0 keys with 0xE000 added (0xe01c)")->required();
  scancode->callback([code] { printScanCode(*code); });
}

}  // namespace qkal::cli
