#include "ui/KeyboardPopup.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "ui/Text.h"
#include "ui/skin/ArtCatalog.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

constexpr int KeyboardX = 7, KeyboardY = 47;
constexpr int KeyboardHeight = 315;

}  // namespace

KeyboardPopup::KeyboardPopup(const settings::StringTable& strings, QWidget* owner) : SkinPopup(strings, owner) {
  setObjectName(QStringLiteral("KeyboardPopup"));
}

void KeyboardPopup::setLayout(const settings::KeyboardLayout& layout, uint8_t modifiers, uint8_t key,
                              uint16_t consumer) {
  keys_ = layout;
  keyModifiers_ = consumer != 0 ? 0 : modifiers;
  keyCode_ = consumer != 0 ? 0 : key;
  keyConsumer_ = consumer;
}

double KeyboardPopup::contentHeight() const { return KeyboardHeight; }

QRectF KeyboardPopup::keyRect(int i) const {
  if (i < 0 || i >= keyCount()) return {};
  const settings::KeyboardKey& k = keys_.keys[static_cast<size_t>(i)];
  return QRectF(KeyboardX + k.left, KeyboardY + k.top, k.right - k.left, k.bottom - k.top);
}

int KeyboardPopup::keyIndexForUsage(int usage) const {
  for (int i = 0; i < keyCount(); ++i) {
    const settings::KeyboardKey& k = keys_.keys[static_cast<size_t>(i)];
    if (k.consumerUsage == 0 && k.modifiers == 0 && k.usage == usage) return i;
  }
  return -1;
}

void KeyboardPopup::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || itemAt(event->position()) >= 0) return SkinPopup::mousePressEvent(event);
  const QPointF p = event->position();
  for (int i = 0; i < keyCount(); ++i) {
    if (!keyRect(i).contains(p)) continue;
    const settings::KeyboardKey& k = keys_.keys[static_cast<size_t>(i)];
    // A consumer key stands alone (it takes no modifiers); a key or a modifier ends a
    // consumer choice.
    if (k.consumerUsage > 0 && k.consumerUsage <= 0xFFFF) {
      const auto usage = static_cast<uint16_t>(k.consumerUsage);
      keyConsumer_ = keyConsumer_ == usage ? 0 : usage;
      keyModifiers_ = 0;
      keyCode_ = 0;
    } else if (k.modifiers != 0) {
      keyModifiers_ ^= static_cast<uint8_t>(k.modifiers);
      keyConsumer_ = 0;
    } else if (k.usage > 0 && k.usage < 256) {
      keyCode_ = keyCode_ == k.usage ? 0 : static_cast<uint8_t>(k.usage);
      keyConsumer_ = 0;
    }
    update();
    return;
  }
  SkinPopup::mousePressEvent(event);
}

void KeyboardPopup::paintContent(QPainter& painter) {
  SkinPopup::paintContent(painter);
  const QImage keys = skinImage(art::KeyboardKeys);
  const QImage lit = skinImage(art::KeyboardKeysLit);
  const QPointF origin(KeyboardX, KeyboardY);
  if (keys.isNull()) {
    painter.fillRect(QRectF(origin, QSizeF(1000, 316)), QColor(0x20, 0x22, 0x26));
  } else {
    painter.drawImage(origin, keys);
  }
  painter.save();
  // The key caps below the consumer row follow the loaded layout (Japanese or US), so they are
  // drawn here over the picture's well rather than taken from the picture.
  const QRectF well(origin.x() + 1, origin.y() + 35, 998, 280);
  QLinearGradient wellFill(well.topLeft(), well.bottomLeft());
  wellFill.setColorAt(0, QColor(0x08, 0x09, 0x0a));
  wellFill.setColorAt(1, QColor(0x15, 0x17, 0x1a));
  painter.setPen(Qt::NoPen);
  painter.setBrush(wellFill);
  painter.drawRoundedRect(well, 8, 8);
  const auto drawCap = [&painter](const QRectF& cap, bool selected) {
    QLinearGradient fill(cap.topLeft(), cap.bottomLeft());
    fill.setColorAt(0, selected ? QColor(0xff, 0x4a, 0x4a) : QColor(0x4a, 0x50, 0x58));
    fill.setColorAt(0.55, selected ? QColor(0xd0, 0x1e, 0x1e) : QColor(0x30, 0x35, 0x3b));
    fill.setColorAt(1, selected ? QColor(0x8e, 0x15, 0x15) : QColor(0x20, 0x23, 0x27));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(cap.adjusted(0, 2, 0, 1), 5, 5);
    painter.setBrush(fill);
    painter.setPen(QPen(selected ? QColor(0xff, 0x6a, 0x6a, 150) : QColor(0x6a, 0x70, 0x77, 150), 0.8));
    painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -2.5), 5, 5);
  };
  const QFont& normal = uiFonts()[5];
  const QFont& small = uiFonts()[14];
  for (int i = 0; i < keyCount(); ++i) {
    const settings::KeyboardKey& k = keys_.keys[static_cast<size_t>(i)];
    const QRectF cap(origin.x() + k.x + keys_.originX, origin.y() + k.y + keys_.originY, k.width, k.height);
    const bool selected = k.consumerUsage != 0 ? k.consumerUsage == keyConsumer_
                                               : (k.modifiers != 0 && (keyModifiers_ & k.modifiers) == k.modifiers) ||
                                                     (k.modifiers == 0 && k.usage != 0 && k.usage == keyCode_);
    if (cap.top() >= well.top()) {
      drawCap(cap, selected);
    } else if (selected) {
      if (lit.isNull()) {
        painter.fillRect(cap, colours::argb(colours::LevelBar));
      } else {
        painter.drawImage(cap, lit, cap.translated(-origin));
      }
    }
    painter.setFont(k.smallFont ? small : normal);
    painter.setPen(selected ? QColor(255, 255, 255) : QColor(0xD8, 0xDC, 0xE0));
    painter.drawText(cap.adjusted(2, 1, -2, -3), Qt::AlignCenter | Qt::TextWordWrap, toQString(k.label));
  }
  painter.restore();
}

}  // namespace qkal::ui
