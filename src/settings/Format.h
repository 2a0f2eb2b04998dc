#pragma once
// Fills the fields of a localised template ("Wait %d ms", "Delete macro '%s' ?") from typed
// arguments. Templates come from "language.ini", which anyone can edit, so they are never handed
// to printf: this formatter understands the printf field syntax it needs and nothing can make it
// read past its arguments.
//
// Fields: "%%" gives "%"; "%[flags][width][.precision][length]conv" with flags "-", "0", "+",
// " ", "#", length modifiers h, hh, l, ll, z, j, t, L (ignored), and the conversions d, i, u
// (decimal), x, X (hexadecimal), o (octal), c (one character), s (text). Each field takes the next
// argument. A missing argument fills the field with nothing; surplus arguments are ignored; a
// number where text is expected is written in decimal and a text where a number is expected is
// written as it stands; a "*" width or an unknown conversion is copied literally. Widths and
// precisions are capped at 255.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace qkal::settings {

using FormatArg = std::variant<int64_t, std::u16string>;

std::u16string formatText(std::u16string_view pattern, std::span<const FormatArg> args);

inline std::u16string formatText(std::u16string_view pattern, std::initializer_list<FormatArg> args) {
  return formatText(pattern, std::span<const FormatArg>(args.begin(), args.size()));
}

namespace detail {
template <typename T>
FormatArg toFormatArg(const T& value) {
  if constexpr (std::is_integral_v<T>)
    return FormatArg(std::in_place_index<0>, static_cast<int64_t>(value));
  else
    return FormatArg(std::in_place_index<1>, std::u16string(value));
}
}  // namespace detail

// formatTemplate(u"Mouse Movement (%d , %d)", x, y): integers of any type and texts.
template <typename... Args>
std::u16string formatTemplate(std::u16string_view pattern, const Args&... args) {
  const FormatArg list[] = {detail::toFormatArg(args)..., FormatArg{}};
  return formatText(pattern, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace qkal::settings
