#pragma once
// Texts that come from files or from the mouse (macro and profile names, entry names, key names)
// go to the terminal with their control characters escaped, so that a name can neither move the
// cursor, change colours or the window title, nor break a line of the output.
#include <string>
#include <string_view>

namespace qkal::cli {

// UTF-8 of `text` with line feed, carriage return and tab written as \n, \r, \t and every other
// C0 control, DEL and C1 control as \xNN (C1 as \u00NN).
std::string terminalText(std::u16string_view text);

}  // namespace qkal::cli
