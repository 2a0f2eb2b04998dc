#include "cli/TerminalText.h"

#include <cstdio>

#include "base/Utf.h"

namespace qkal::cli {

std::string terminalText(std::u16string_view text) {
  std::string out;
  size_t plain = 0;  // start of the run of ordinary characters not yet written
  const auto flush = [&](size_t end) {
    if (end > plain) out += toUtf8(text.substr(plain, end - plain));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)) continue;
    flush(i);
    plain = i + 1;
    char escaped[8];
    if (c == u'\n')
      out += "\\n";
    else if (c == u'\r')
      out += "\\r";
    else if (c == u'\t')
      out += "\\t";
    else {
      std::snprintf(escaped, sizeof escaped, c < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  flush(text.size());
  return out;
}

}  // namespace qkal::cli
