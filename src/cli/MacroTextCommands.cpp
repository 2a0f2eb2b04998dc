// qkalctl describe-button and qkalctl macro decode: the display text of a button record and the
// instructions of a macro byte stream, in the language chosen with --lang. No mouse needed.
#include "cli/MacroTextCommands.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/Hex.h"
#include "base/Utf.h"
#include "cli/CommandWords.h"
#include "labels/ButtonText.h"
#include "macro/MacroItem.h"
#include "macro/MacroText.h"
#include "settings/Strings.h"

namespace qkal::cli {

namespace {

uint8_t parseByte(const std::string& text, const char* what) {
  const auto value = parseNumber(text);
  if (!value || *value > 0xFF)
    throw UsageError(std::string(what) + " must be a number from 0 to 255 (decimal or 0x hex), not '" + text + "'");
  return static_cast<uint8_t>(*value);
}

std::string oneLine(std::u16string text) {
  for (auto& c : text)
    if (c == u'\n' || c == u'\r') c = u' ';
  return toUtf8(text);
}

struct DescribeArgs {
  std::vector<std::string> bytes;
};

struct DecodeArgs {
  std::vector<std::string> hex;
};

void runDescribe(const CliContext& ctx, const DescribeArgs& args) {
  static constexpr const char* kNames[] = {"F", "P1", "P2", "P3"};
  uint8_t b[4] = {};
  for (size_t i = 0; i < 4; ++i) b[i] = parseByte(args.bytes[i], kNames[i]);
  const device::ButtonRecord record{b[0], b[1], b[2], b[3]};
  std::cout << toUtf8(labels::ButtonText(record, cliStrings(ctx))) << "\n";
}

void runDecode(const CliContext& ctx, const DecodeArgs& args) {
  std::string joined;
  for (const auto& word : args.hex) joined += word + " ";
  const auto bytes = parseHex(joined);
  if (!bytes) throw UsageError("HEXBYTES must be pairs of hexadecimal digits, e.g. 83 04 88 0a");
  const auto strings = cliStrings(ctx);
  const macro::MacroStream stream = macro::CutMacroStream(*bytes);
  for (const auto& item : stream.items)
    std::cout << toHex(item.bytes()) << "\t" << oneLine(macro::MacroItemText(item, strings)) << "\n";
  std::cout.flush();
  const size_t at = stream.consumed;
  switch (stream.end) {
    case macro::MacroStreamEnd::EndByte:
    case macro::MacroStreamEnd::EndOfData:
      return;
    case macro::MacroStreamEnd::NoInstruction:
      throw CommandError("byte " + std::to_string(at) + " (" + toHex(std::span(*bytes).subspan(at, 1)) +
                         ") is no instruction; decoding stopped there");
    case macro::MacroStreamEnd::Truncated:
      throw CommandError("the instruction at byte " + std::to_string(at) + " (" +
                         toHex(std::span(*bytes).subspan(at, 1)) + ") is cut off by the end of the bytes");
  }
}

}  // namespace

void registerMacroTextCommands(CLI::App& app, CliContext& ctx) {
  auto describeArgs = std::make_shared<DescribeArgs>();
  CLI::App* describe = app.add_subcommand("describe-button", "Print the display text of a button record");
  describe->add_option("bytes", describeArgs->bytes, "F P1 P2 P3: function and parameter bytes (decimal or 0x hex)")
      ->required()
      ->expected(4);
  describe->callback([&ctx, describeArgs] { runDescribe(ctx, *describeArgs); });

  auto decodeArgs = std::make_shared<DecodeArgs>();
  CLI::App* macro = commandGroup(app, "macro", "Macro tools");
  CLI::App* decode =
      macro->add_subcommand("decode", "Cut macro byte code into instructions and print each with its text");
  decode->add_option("hexbytes", decodeArgs->hex, "HEXBYTES: the byte code as hexadecimal pairs")->required();
  decode->callback([&ctx, decodeArgs] { runDecode(ctx, *decodeArgs); });
}

}  // namespace qkal::cli
