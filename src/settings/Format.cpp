#include "settings/Format.h"

#include <algorithm>
#include <cstddef>

namespace qkal::settings {
namespace {

constexpr size_t kMaxWidth = 255;

struct Field {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  size_t width = 0;
  bool hasPrecision = false;
  size_t precision = 0;
};

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a run of digits, capped so that no template can ask for a huge field.
size_t readNumber(std::u16string_view p, size_t& i) {
  size_t n = 0;
  while (i < p.size() && isDigit(p[i])) {
    n = std::min(kMaxWidth, n * 10 + static_cast<size_t>(p[i] - u'0'));
    ++i;
  }
  return n;
}

std::u16string digitsOf(uint64_t magnitude, unsigned base, bool upper) {
  const char16_t* set = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
  std::u16string out;
  do {
    out.push_back(set[magnitude % base]);
    magnitude /= base;
  } while (magnitude != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

void pad(std::u16string& out, std::u16string_view sign, std::u16string_view body, const Field& field, bool numeric) {
  const size_t len = sign.size() + body.size();
  const size_t fill = field.width > len ? field.width - len : 0;
  if (field.left) {
    out += sign;
    out += body;
    out.append(fill, u' ');
  } else if (field.zero && numeric) {
    out += sign;
    out.append(fill, u'0');
    out += body;
  } else {
    out.append(fill, u' ');
    out += sign;
    out += body;
  }
}

void formatInteger(std::u16string& out, int64_t value, char16_t conv, const Field& field) {
  std::u16string sign;
  uint64_t magnitude = 0;
  unsigned base = 10;
  if (conv == u'd' || conv == u'i') {
    magnitude = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (value < 0)
      sign = u"-";
    else if (field.plus)
      sign = u"+";
    else if (field.space)
      sign = u" ";
  } else {
    // Unsigned conversions show the two's complement of a negative value in 32 bits when it fits
    // there (as a 32-bit printf would), in 64 bits otherwise.
    magnitude = static_cast<uint64_t>(value);
    if (value < 0 && value >= INT32_MIN) magnitude &= 0xFFFFFFFFu;
    if (conv == u'x' || conv == u'X') base = 16;
    if (conv == u'o') base = 8;
    if (field.alt && magnitude != 0 && base == 16) sign = conv == u'X' ? u"0X" : u"0x";
  }
  std::u16string body = digitsOf(magnitude, base, conv == u'X');
  if (field.alt && base == 8 && body.front() != u'0') body.insert(body.begin(), u'0');
  if (field.hasPrecision) {
    if (field.precision == 0 && magnitude == 0) body.clear();
    if (body.size() < field.precision) body.insert(body.begin(), field.precision - body.size(), u'0');
  }
  Field s = field;
  if (field.hasPrecision) s.zero = false;  // as in printf: a precision turns zero padding off
  pad(out, sign, body, s, true);
}

std::u16string decimal(int64_t value) {
  Field plain;
  std::u16string out;
  formatInteger(out, value, u'd', plain);
  return out;
}

}  // namespace

std::u16string formatText(std::u16string_view p, std::span<const FormatArg> args) {
  std::u16string out;
  size_t next = 0;
  size_t i = 0;
  while (i < p.size()) {
    const char16_t c = p[i];
    if (c != u'%') {
      out.push_back(c);
      ++i;
      continue;
    }
    const size_t fieldStart = i++;
    if (i < p.size() && p[i] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    Field field;
    for (; i < p.size(); ++i) {
      if (p[i] == u'-')
        field.left = true;
      else if (p[i] == u'0')
        field.zero = true;
      else if (p[i] == u'+')
        field.plus = true;
      else if (p[i] == u' ')
        field.space = true;
      else if (p[i] == u'#')
        field.alt = true;
      else
        break;
    }
    field.width = readNumber(p, i);
    if (i < p.size() && p[i] == u'.') {
      ++i;
      field.hasPrecision = true;
      field.precision = readNumber(p, i);
    }
    while (i < p.size() && (p[i] == u'h' || p[i] == u'l' || p[i] == u'z' || p[i] == u'j' || p[i] == u't' ||
                            p[i] == u'L' || p[i] == u'q' || p[i] == u'I'))
      ++i;
    const char16_t conv = i < p.size() ? p[i] : u'\0';
    const bool known = conv == u'd' || conv == u'i' || conv == u'u' || conv == u'x' || conv == u'X' || conv == u'o' ||
                       conv == u'c' || conv == u's' || conv == u'S';
    if (!known) {
      // Not a field this formatter fills ("%*d", "%n", "%p", a lone "%" at the end): copied as typed.
      const size_t stop = i < p.size() ? i + 1 : i;
      out.append(p.substr(fieldStart, stop - fieldStart));
      i = stop;
      continue;
    }
    ++i;
    if (next >= args.size()) continue;  // a field without an argument stays empty
    const FormatArg& arg = args[next++];
    if (conv == u's' || conv == u'S') {
      std::u16string_view text;
      std::u16string number;
      if (const auto* s = std::get_if<std::u16string>(&arg)) {
        text = *s;
      } else {
        number = decimal(std::get<int64_t>(arg));
        text = number;
      }
      if (field.hasPrecision && text.size() > field.precision) text = text.substr(0, field.precision);
      pad(out, u"", text, field, false);
    } else if (conv == u'c') {
      std::u16string ch;
      if (const auto* n = std::get_if<int64_t>(&arg)) {
        const auto v = static_cast<uint64_t>(*n);
        if (v != 0 && !(v >= 0xD800 && v <= 0xDFFF) && v <= 0xFFFF)
          ch.push_back(static_cast<char16_t>(v));
        else if (v > 0xFFFF && v <= 0x10FFFF) {
          ch.push_back(static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10)));
          ch.push_back(static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)));
        }
      } else {
        const auto& s = std::get<std::u16string>(arg);
        if (!s.empty()) ch.push_back(s.front());
      }
      pad(out, u"", ch, field, false);
    } else if (const auto* n = std::get_if<int64_t>(&arg)) {
      formatInteger(out, *n, conv, field);
    } else {
      pad(out, u"", std::get<std::u16string>(arg), field, false);
    }
  }
  return out;
}

}  // namespace qkal::settings
