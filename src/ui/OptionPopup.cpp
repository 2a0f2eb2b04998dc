#include "ui/OptionPopup.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/EntryDialog.h"
#include "ui/Text.h"
#include "ui/skin/ArtCatalog.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

// The command of the check box items (SkinItem::command; param1 is the box index), apart from
// the close and text buttons of SkinPopup.
constexpr int CheckCommand = 100;
constexpr int RowHeight = 30;

}  // namespace

OptionPopup::OptionPopup(const settings::StringTable& strings, QWidget* owner) : SkinPopup(strings, owner) {
  setObjectName(QStringLiteral("OptionPopup"));
}

void OptionPopup::addSlider(const SliderRow& row) {
  if (static_cast<int>(sliders_.size()) < kMaxSliders) sliders_.push_back(row);
}

void OptionPopup::addCheckBox(const QString& label, bool on, const QString& toolTip) {
  if (static_cast<int>(checks_.size()) < kMaxChecks) checks_.push_back({label, on, toolTip});
}

int OptionPopup::sliderValue(int i) const {
  if (i < 0 || i >= static_cast<int>(resultSliders_.size())) return 0;
  return resultSliders_[static_cast<size_t>(i)];
}

bool OptionPopup::checkValue(int i) const {
  if (i < 0 || i >= static_cast<int>(resultChecks_.size())) return false;
  return resultChecks_[static_cast<size_t>(i)];
}

int OptionPopup::contentTop() const {
  int top = ContentTop;
  if (!message_.isEmpty()) top += static_cast<int>(std::ceil(messageHeight_)) + 28;
  return top;
}

QSize OptionPopup::formSize() const {
  if (message_.isEmpty()) return {kWidth, rows() * RowHeight + 115};
  return {kWidth, static_cast<int>(std::ceil(messageHeight_)) + 140 + rows() * RowHeight};
}

double OptionPopup::contentHeight() const {
  double height = rows() * RowHeight;
  if (!message_.isEmpty()) height += std::ceil(messageHeight_) + 28;
  if (rows() > 0) height += 5;
  return height;
}

QRectF OptionPopup::checkRect(int i) const {
  const int row = static_cast<int>(sliders_.size()) + i;
  return QRectF(15, contentTop() + row * RowHeight + 3, 24, 24);
}

void OptionPopup::measureContent() {
  messageHeight_ = 0;
  if (!message_.isEmpty()) {
    const QFontMetricsF metrics(uiFonts()[16]);
    // Measured in the width it is drawn in (the form's, less its margins): a message that wraps
    // there gets the height of all its lines.
    messageHeight_ = metrics.boundingRect(QRectF(0, 0, kWidth - 32, 768), Qt::TextWordWrap, message_).height();
    messageHeight_ = std::min(messageHeight_, 480.0);
  }
}

void OptionPopup::layoutContent(QSize size) {
  // Slider rows: label at the left, track in the middle, value text at the right.
  for (size_t i = 0; i < sliders_.size(); ++i) {
    SliderRow& row = sliders_[i];
    const double y = contentTop() + static_cast<double>(i) * RowHeight;
    row.labelRect = QRectF(15, y, 160, RowHeight);
    row.track = QRectF(185, y + 10, size.width() - 185 - 110, 10);
    row.font = 16;
    row.visible = true;
  }
  for (size_t i = 0; i < checks_.size(); ++i) {
    SkinItem item;
    item.kind = SkinItem::CheckBox;
    item.imageNormal = art::CheckUnticked;
    item.imageOn = art::CheckTicked;
    item.command = CheckCommand;
    item.param1 = static_cast<int>(i);
    item.text = checks_[i].label;
    item.toolTip = checks_[i].toolTip;
    item.textColour = colours::LightText;
    item.font = 16;
    item.on = checks_[i].on;
    item.alwaysShown = true;
    item.rect = checkRect(static_cast<int>(i));
    addItem(item);
  }
}

void OptionPopup::prepareToShow() {
  dragSlider_ = -1;
  SkinPopup::prepareToShow();
}

void OptionPopup::keepResults() {
  resultSliders_.clear();
  for (const SliderRow& row : sliders_) resultSliders_.push_back(row.value);
  resultChecks_.clear();
  for (const CheckBox& c : checks_) resultChecks_.push_back(c.on);
}

void OptionPopup::clearContent() {
  message_.clear();
  focusSlider_ = 0;
  wheelRemainder_ = 0;
  leadingColumns_ = 0;
  sliders_.clear();
  checks_.clear();
}

// ---- pointer and keys ----

void OptionPopup::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return SkinPopup::mousePressEvent(event);
  const QPointF p = event->position();
  const int index = itemAt(p);
  if (index >= 0 && item(index).command == CheckCommand) {
    // Check boxes toggle on the press itself.
    SkinItem& box = item(index);
    box.on = !box.on;
    checks_[static_cast<size_t>(box.param1)].on = box.on;
    repaintItem(index);
    return;
  }
  if (index >= 0) return SkinPopup::mousePressEvent(event);
  for (size_t i = 0; i < sliders_.size(); ++i) {
    // The value text takes its presses (a double click types the value).
    if (sliders_[i].valueTextRect().contains(p) && !sliders_[i].grabs(p)) {
      focusSlider_ = static_cast<int>(i);
      return;
    }
  }
  for (size_t i = 0; i < sliders_.size(); ++i) {
    if (sliders_[i].grabs(p)) {
      dragSlider_ = static_cast<int>(i);
      focusSlider_ = dragSlider_;
      dragSliderTo(p.x());
      return;
    }
  }
  SkinPopup::mousePressEvent(event);
}

void OptionPopup::dragSliderTo(double x) {
  SliderRow& row = sliders_[static_cast<size_t>(dragSlider_)];
  const int value = row.valueAt(x);
  if (value != row.value) {
    row.value = value;
    update();
  }
}

void OptionPopup::mouseMoveEvent(QMouseEvent* event) {
  if (dragSlider_ >= 0) {
    dragSliderTo(event->position().x());
    return;
  }
  SkinPopup::mouseMoveEvent(event);
}

void OptionPopup::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragSlider_ >= 0) {
    dragSlider_ = -1;
    return;
  }
  SkinPopup::mouseReleaseEvent(event);
}

void OptionPopup::wheelEvent(QWheelEvent* event) {
  // Over a slider row: one step per notch.
  for (size_t i = 0; i < sliders_.size(); ++i) {
    SliderRow& row = sliders_[i];
    if (!row.grabs(event->position()) && !row.valueTextRect().contains(event->position()) &&
        !row.labelRect.contains(event->position()))
      continue;
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    focusSlider_ = static_cast<int>(i);
    const int value = row.stepped(notches);
    if (value != row.value) {
      row.value = value;
      update();
    }
    event->accept();
    return;
  }
}

void OptionPopup::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool closing = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
  if (!closing && focusSlider_ >= 0 && focusSlider_ < static_cast<int>(sliders_.size())) {
    SliderRow& row = sliders_[static_cast<size_t>(focusSlider_)];
    const int value = row.valueForKey(key);
    if (value >= 0) {
      if (value != row.value) {
        row.value = value;
        update();
      }
      return;
    }
  }
  SkinPopup::keyPressEvent(event);
}

void OptionPopup::mouseDoubleClickEvent(QMouseEvent* event) {
  for (size_t i = 0; event->button() == Qt::LeftButton && i < sliders_.size(); ++i) {
    if (!sliders_[i].valueTextRect().contains(event->position())) continue;
    focusSlider_ = static_cast<int>(i);
    event->accept();
    // Asked from the event loop, after the double click's release.
    QTimer::singleShot(0, this, [this, i] {
      if (!isVisible() || i >= sliders_.size()) return;
      SliderRow& row = sliders_[i];
      EntryDialog entry(strings_, this);
      entry.setObjectName(QStringLiteral("SliderValueDialog"));
      entry.setForm(EntryDialog::Number);
      SliderRow low = row, high = row;
      low.value = row.minimum;
      high.value = row.maximum;
      entry.setPrompt(QStringLiteral("%1 (%2 - %3)").arg(row.label, low.valueText(), high.valueText()));
      entry.setMaxLength(6);
      const QString shown =
          row.type == SliderRow::ReportRate ? row.valueText().chopped(2) : QString::number(row.value * row.step);
      entry.setInitialText(shown);
      if (entry.exec() != QDialog::Accepted || entry.text().trimmed() == shown || entry.text().trimmed().isEmpty())
        return;
      row.value = row.valueForTyped(entry.number());
      update();
    });
    return;
  }
  SkinPopup::mouseDoubleClickEvent(event);
}

QString OptionPopup::toolTipAt(QPointF point) const {
  if (QString own = SkinPopup::toolTipAt(point); !own.isEmpty()) return own;
  for (const SliderRow& row : sliders_) {
    if (!row.grabs(point) && !row.valueTextRect().contains(point)) continue;
    QString unit;
    if (row.type == SliderRow::ReportRate) unit = localText(strings_, TextId::HertzUnit);
    return QStringLiteral(
               "%1: %2\nDrag, turn the wheel or use the arrow keys, Page Up/Down, Home/End;\n"
               "double-click the value to type it%3")
        .arg(row.label, row.valueText(), unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit));
  }
  return {};
}

// ---- painting ----

void OptionPopup::paintContent(QPainter& painter) {
  SkinPopup::paintContent(painter);
  if (!message_.isEmpty()) {
    painter.save();
    painter.setFont(uiFonts()[16]);
    painter.setPen(colours::argb(colours::LightText));
    painter.drawText(QRectF(16, ContentTop, width() - 32, messageHeight_ + 4), Qt::TextWordWrap | Qt::AlignLeft,
                     message_);
    painter.restore();
  }
  for (size_t i = 0; i < sliders_.size(); ++i) {
    paintSliderRow(painter, sliders_[i], static_cast<int>(i) == dragSlider_);
  }
}

}  // namespace qkal::ui
