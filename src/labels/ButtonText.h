#pragma once
// The names of the button functions and of the mouse buttons, and the text a ButtonRecord shows
// on the button labels and in lists, in the language of a string table. The model keeps records
// only; the window and qkalctl compute these texts when they show them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/ButtonRecord.h"
#include "settings/Strings.h"

namespace qkal::labels {

using device::ButtonRecord;

// The function name table has entries 0..38; a function byte above 36 has an empty name.
inline constexpr size_t kFunctionNameCount = 39;
inline constexpr uint8_t kLastNamedFunction = 36;

// Mouse button name table: bits 0..4 of a mouse-button mask, then the wheel and tilt names.
enum MouseButtonNameIndex : uint8_t {
  kNameLeftClick = 0,
  kNameRightClick = 1,
  kNameWheelClick = 2,
  kNameBackward = 3,
  kNameForward = 4,
  kNameTiltLeft = 5,
  kNameTiltRight = 6,
  kNameScrollUp = 7,
  kNameScrollDown = 8,
};
inline constexpr size_t kMouseButtonNameCount = 9;

// Name of one function ("Macro " keeps its trailing blank); empty above 36.
std::u16string_view FunctionName(uint8_t code, const settings::StringTable& strings = settings::defaultStrings());
// The whole function name table, 0..38.
std::array<std::u16string_view, kFunctionNameCount> FunctionNames(
    const settings::StringTable& strings = settings::defaultStrings());

std::u16string_view MouseButtonName(MouseButtonNameIndex which,
                                    const settings::StringTable& strings = settings::defaultStrings());
std::array<std::u16string_view, kMouseButtonNameCount> MouseButtonNames(
    const settings::StringTable& strings = settings::defaultStrings());

// Names of the set bits of a mouse-button mask in bit order, joined by " + ".
std::u16string MouseButtonMaskText(uint8_t mask, const settings::StringTable& strings = settings::defaultStrings());

// The display text of a record: the function's name, with its parameters shown as each function
// defines (keys with modifier words, consumer keys, wheel and tilt, DPI steps, fire interval,
// profile number). Parts of a text are joined by a line feed. A record whose text would come out
// empty only because a lookup found no name shows its function's name instead.
std::u16string ButtonText(const ButtonRecord& record,
                          const settings::StringTable& strings = settings::defaultStrings());

}  // namespace qkal::labels
