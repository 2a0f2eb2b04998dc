#include "ui/skin/UiFonts.h"

#include <QtCore/QStringList>
#include <QtGui/QFontDatabase>

namespace qkal::ui {
namespace {

bool installed(const QString& family) { return QFontDatabase::hasFamily(family); }

// The painted texts are laid out glyph by glyph from the face's character map, without kerning
// or ligatures, as the skin's texts were designed; Qt still shapes the scripts that cannot be
// written without it. Not shaping also spares loading the large layout tables of the CJK faces
// (time before the first frame, and memory).
void setUiStyle(QFont& font) {
  font.setStyleHint(QFont::SansSerif);
  font.setStyleStrategy(QFont::PreferNoShaping);
}

}  // namespace

UiFonts::UiFonts(const QString& faceName) : faceName_(faceName) {
  for (int i = 0; i < Count; ++i) {
    QFont font(faceName_);
    font.setPixelSize(uiFontFaces[static_cast<size_t>(i)].pixelSize);
    font.setBold(uiFontFaces[static_cast<size_t>(i)].bold);
    setUiStyle(font);
    fonts_[static_cast<size_t>(i)] = font;
  }
}

const QFont& UiFonts::operator[](int entry) const {
  if (entry < 1 || entry > Count) entry = 6;
  return fonts_[static_cast<size_t>(entry - 1)];
}

QString chooseUiFaceName() {
  for (const char* face : {"Meiryo UI", "MS PGothic", "Noto Sans CJK JP", "Noto Sans JP", "IPAPGothic", "VL PGothic",
                           "TakaoPGothic", "Source Han Sans JP"}) {
    if (installed(QString::fromLatin1(face))) return QString::fromLatin1(face);
  }
  // The desktop's sans-serif when it covers Japanese, else its general font.
  const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
  const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  if (japanese.contains(general)) return general;
  for (const QString& family : japanese) {
    if (family.contains(QLatin1String("Sans"), Qt::CaseInsensitive) ||
        family.contains(QLatin1String("Gothic"), Qt::CaseInsensitive)) {
      return family;
    }
  }
  return general;
}

const UiFonts& uiFonts() {
  static const UiFonts table(chooseUiFaceName());
  return table;
}

QFont fontWithFallback(const QString& face, int pixelSize, bool bold) {
  QFont font(installed(face) ? face : uiFonts().faceName());
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  setUiStyle(font);
  return font;
}

}  // namespace qkal::ui
