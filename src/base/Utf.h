#pragma once
// Conversion between the UTF-16 texts of the model and files and the UTF-8 of the edges
// (terminal, Qt strings are converted by Qt itself). Invalid input is replaced, never thrown.
#include <string>
#include <string_view>

namespace qkal {

std::string toUtf8(std::u16string_view text);
std::u16string toUtf16(std::string_view text);

}  // namespace qkal
