#pragma once
// Model texts (UTF-16) as Qt strings, and the localised texts of the string table.
#include <QtCore/QString>

#include <string>
#include <string_view>

#include "settings/Strings.h"

namespace qkal::ui {

inline QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string toU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

inline QString localText(const settings::StringTable& strings, settings::StringFamily family, size_t index = 0) {
    return toQString(strings.text(family, index));
}

}  // namespace qkal::ui
