#include "ui/SkinPopup.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

#include "ui/Text.h"
#include "ui/skin/ArtCatalog.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

// What the pop-up's own items do (SkinItem::command); a form's items use other numbers.
enum class Command : int {
  Close = 1,  // the close button (button 0)
  Button,     // text buttons; param1 is the button number
};
bool is(const SkinItem& item, Command command) { return item.command == static_cast<int>(command); }

QRgb frameOuter() { return 0xFF78654B; }
QRgb frameInner() { return 0xFF3C3225; }

}  // namespace

SkinPopup::SkinPopup(const settings::StringTable& strings, QWidget* owner, Qt::WindowType type)
    : SkinDialog(0, QSize(560, 115), owner, type), strings_(strings) {
  setDeviceConnected(true);
  setWindowModality(Qt::ApplicationModal);
  setFocusPolicy(Qt::StrongFocus);
}

void SkinPopup::addButton(const QString& label, const QString& toolTip) {
  if (static_cast<int>(buttonLabels_.size()) >= kMaxButtons) return;
  buttonLabels_.push_back(label);
  buttonTips_.push_back(toolTip);
}

void SkinPopup::addCancelOk() {
  addButton(localText(strings_, TextId::Cancel));
  addButton(localText(strings_, TextId::Ok));
}

QRectF SkinPopup::buttonRect(int button) const {
  const int width = formSize().width();
  if (button == 0) return QRectF(width - 40, 1, 32, 32);
  const int count = static_cast<int>(buttonLabels_.size());
  if (button < 1 || button > count) return {};
  const int leading = leadingColumns();
  const int n = leading + count;
  const double column = static_cast<double>(width - (n + 5) * 5) / n;
  const double top = ContentTop + contentHeight();
  const int col = leading + button - 1;
  return QRectF(15 + col * (column + 5), top, column, 45);
}

void SkinPopup::layoutForm() {
  measureContent();
  const QSize size = formSize();
  setFixedSize(size);
  items().clear();
  SkinItem close;
  close.imageNormal = art::PopupClose;
  close.imageOn = art::PopupClose;
  close.imageHover = art::PopupCloseHover;
  close.command = static_cast<int>(Command::Close);
  close.alwaysShown = true;
  close.rect = buttonRect(0);
  close.toolTip = QStringLiteral("Close without changes");
  addItem(close);
  for (int b = 1; b <= static_cast<int>(buttonLabels_.size()); ++b) {
    SkinItem item;
    const QRectF r = buttonRect(b);
    const bool wide = r.width() > 150;
    item.imageNormal = wide ? art::PopupWide : art::PopupNarrow;
    item.imageOn = item.imageNormal;
    item.imageHover = wide ? art::PopupWideHover : art::PopupNarrowHover;
    item.command = static_cast<int>(Command::Button);
    item.param1 = b;
    item.text = buttonLabels_[static_cast<size_t>(b - 1)];
    item.toolTip =
        static_cast<size_t>(b - 1) < buttonTips_.size() ? buttonTips_[static_cast<size_t>(b - 1)] : QString();
    item.textColour = colours::LightText;
    item.font = 16;
    item.alwaysShown = true;
    item.rect = r;
    addItem(item);
  }
  layoutContent(size);
  setRoundedShape(10);
}

void SkinPopup::prepareToShow() {
  result_ = -1;
  confirmed_ = false;
  layoutForm();
  if (QWidget* owner = parentWidget()) {
    const QRect area = owner->window()->frameGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void SkinPopup::finish(bool ok, int button) {
  result_ = button;
  done(ok ? Accepted : Rejected);
}

void SkinPopup::done(int result) {
  if (!isVisible()) return;
  if (result == Rejected) result_ = 0;
  keepResults();
  SkinDialog::done(result);
  clearConfiguration();
}

void SkinPopup::clearConfiguration() {
  title_.clear();
  buttonLabels_.clear();
  buttonTips_.clear();
  clearContent();
  items().clear();
}

void SkinPopup::onItemClicked(int index) {
  const SkinItem& item = this->item(index);
  if (is(item, Command::Close)) {
    finish(false, 0);
  } else if (is(item, Command::Button)) {
    confirmed_ = true;
    finish(true, item.param1);
  }
}

void SkinPopup::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      finish(false, 0);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The default OK action closes the pop-up only after a text button was clicked.
      if (confirmed_) finish(true, result_);
      return;
    default:
      SkinDialog::keyPressEvent(event);
  }
}

// ---- painting ----

void SkinPopup::paintBackground(QPainter& painter) {
  const QRectF r = rect();
  painter.fillRect(r, QColor::fromRgba(0xFF303030));
  // A soft sheen under the title and a dark foot under the buttons.
  QLinearGradient sheen(0, 0, 0, 46);
  sheen.setColorAt(0, QColor(255, 255, 255, 22));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  painter.fillRect(QRectF(0, 0, r.width(), 46), sheen);
  painter.setPen(QPen(QColor(0xFE, 0x21, 0x21, 200), 2));
  painter.drawLine(QPointF(16, 42), QPointF(r.width() * 0.4, 42));
  painter.setPen(QPen(QColor::fromRgba(frameInner()), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(r.adjusted(2.5, 2.5, -2.5, -2.5), 9, 9);
  painter.setPen(QPen(QColor::fromRgba(frameOuter()), 1.5));
  painter.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
}

void SkinPopup::paintContent(QPainter& painter) {
  painter.save();
  painter.setFont(uiFonts()[16]);
  painter.setPen(colours::argb(colours::LightText));
  painter.drawText(QRectF(16, 4, width() - 72, 36), Qt::AlignLeft | Qt::AlignVCenter, title_);
  painter.restore();
}

}  // namespace qkal::ui
