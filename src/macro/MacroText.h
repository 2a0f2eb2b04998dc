#pragma once
// The one-line text by which the editor shows a macro instruction, and the key and consumer-key
// names those texts use. Templates come from the localised tables (macro_str%d, macro_bt_str%d)
// and are filled by the safe formatter, never by printf.
#include <cstdint>
#include <string>
#include <string_view>

#include "macro/MacroItem.h"
#include "settings/Strings.h"

namespace qkal::macro {

// Indexes of the macro_str%d family.
enum MacroTextIndex : uint8_t {
  kTextModeOneTime = 0,
  kTextModeLoop = 1,
  kTextModeFirekey = 2,
  kTextKeyPress = 3,
  kTextKeyRelease = 4,
  kTextWait = 5,
  kTextJump = 6,
  kTextLoopJump = 7,
  kTextSetCounter = 8,
  kTextConsumerRelease = 9,
  kTextConsumerPress = 10,
  kTextMove = 11,
  kTextWheel = 12,
  kTextButtonPress = 13,
  kTextButtonRelease = 14,
  kTextSystem = 15,
  kTextMoveTo = 16,
};

// Texts that no language replaces.
inline constexpr std::u16string_view kTextStop = u"Stop";
inline constexpr std::u16string_view kTextLongWait = u"%d ms";
inline constexpr std::u16string_view kTextUnknown = u"Unknown";

// Name of a HID keyboard usage from the key-name table, preceded by "Ctrl + ", "Shift + ",
// "Alt + ", "Win + " for the modifier bits 0x11, 0x22, 0x44, 0x88 in that order. When the usage
// has no name a trailing "+ " and the blank before it are cut ("Ctrl + " becomes "Ctrl").
std::u16string KeyText(int32_t usage, uint8_t modifiers);
// Only the modifier words: "Ctrl + Shift + " for 0x12.
std::u16string ModifierWords(uint8_t modifiers);

// Name of a HID consumer-page usage as macro instructions show it; "Unknown" for a usage the
// table does not name.
std::u16string_view ConsumerKeyName(uint16_t usage);

struct ConsumerKeyNameEntry {
  uint16_t usage;
  std::u16string_view name;
};
// The consumer names of macro texts, in usage order.
std::span<const ConsumerKeyNameEntry> MacroConsumerNames();

// Text of one instruction, from the templates of `strings`; "Unknown" for what the instruction
// set does not name (and for an item of length 0).
std::u16string MacroItemText(const MacroItem& item, const settings::StringTable& strings = settings::defaultStrings());

// "One time mode", "Loop mode", "Firekey mode" for a run mode (the labels of the mode choices).
std::u16string_view RunModeName(MacroRunMode mode, const settings::StringTable& strings = settings::defaultStrings());

}  // namespace qkal::macro
