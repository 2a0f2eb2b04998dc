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
#include "ui/skin/SkinImage.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

// What the pop-up's items do (SkinItem::command).
enum class Command : int {
    None,
    Close,   // the close button (button 0)
    Button,  // text buttons; param1 is the button number
    Check,   // check boxes; param1 is the box index
};
bool is(const SkinItem& item, Command command) { return item.command == static_cast<int>(command); }
constexpr int RowHeight = 30;
constexpr int ContentTop = 50;
constexpr int KeyboardX = 7, KeyboardY = 47;
constexpr int KeyboardHeight = 315, ListHeight = 440;
constexpr QRectF ListArea(20, 60, 410, 420);
constexpr int BarWidth = 12;

QRgb frameOuter() { return 0xFF78654B; }
QRgb frameInner() { return 0xFF3C3225; }

QString qs(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

bool isFolderKind(const macro::MacroListItem& item) {
    return item.kind == macro::MacroNodeKind::Folder || item.kind == macro::MacroNodeKind::Group;
}

}  // namespace

OptionPopup::OptionPopup(const settings::StringTable& strings, QWidget* owner)
    : SkinDialog(0, QSize(kPlainWidth, 115), owner), strings_(strings) {
    setObjectName(QStringLiteral("OptionPopup"));
    setDeviceConnected(true);
    setWindowModality(Qt::ApplicationModal);
    setFocusPolicy(Qt::StrongFocus);
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setInterval(10);
    connect(scrollTimer_, &QTimer::timeout, this, &OptionPopup::scrollStep);
}

OptionPopup::~OptionPopup() = default;

void OptionPopup::addButton(const QString& label, const QString& toolTip) {
    if (static_cast<int>(buttonLabels_.size()) >= kMaxButtons) return;
    buttonLabels_.push_back(label);
    buttonTips_.push_back(toolTip);
}

void OptionPopup::addCancelOk() {
    addButton(localText(strings_, TextId::Cancel));
    addButton(localText(strings_, TextId::Ok));
}

void OptionPopup::addSlider(const SliderRow& row) {
    if (static_cast<int>(sliders_.size()) < kMaxSliders) sliders_.push_back(row);
}

void OptionPopup::addCheckBox(const QString& label, bool on, const QString& toolTip) {
    if (static_cast<int>(checks_.size()) < kMaxChecks) checks_.push_back({label, on, toolTip});
}

void OptionPopup::setKeyboardForm(const settings::KeyboardLayout& layout, uint8_t modifiers, uint8_t key,
                                uint16_t consumer) {
    keyboardForm_ = true;
    listForm_ = false;
    keys_ = layout;
    keyModifiers_ = consumer != 0 ? 0 : modifiers;
    keyCode_ = consumer != 0 ? 0 : key;
    keyConsumer_ = consumer;
}

void OptionPopup::setListForm(std::vector<macro::MacroListItem> rows, const QString& endText) {
    listForm_ = true;
    keyboardForm_ = false;
    listRows_ = std::move(rows);
    endText_ = endText;
    expanded_.clear();
    listSelection_ = -1;
    listTarget_ = 0;
    listShown_ = 0;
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
    if (listForm_) return {450, 550};
    if (keyboardForm_) return {1015, 420};
    const int rows = static_cast<int>(checks_.size() + sliders_.size());
    if (message_.isEmpty()) return {kPlainWidth, rows * RowHeight + 115};
    return {kPlainWidth, static_cast<int>(std::ceil(messageHeight_)) + 140 + rows * RowHeight};
}

QRectF OptionPopup::buttonRect(int button) const {
    const int width = formSize().width();
    if (button == 0) return QRectF(width - 40, 1, 32, 32);
    const int count = static_cast<int>(buttonLabels_.size());
    if (button < 1 || button > count) return {};
    const int leading = listForm_ ? 0 : keyboardForm_ ? 5 : leadingColumns_;
    const int n = leading + count;
    const double column = static_cast<double>(width - (n + 5) * 5) / n;
    const int rows = static_cast<int>(checks_.size() + sliders_.size());
    double top = ContentTop + rows * RowHeight;
    if (!message_.isEmpty()) top += std::ceil(messageHeight_) + 28;
    if (rows > 0) top += 5;
    if (keyboardForm_) top += KeyboardHeight;
    if (listForm_) top += ListHeight;
    const int col = leading + button - 1;
    return QRectF(15 + col * (column + 5), top, column, 45);
}

QRectF OptionPopup::checkRect(int i) const {
    const int row = static_cast<int>(sliders_.size()) + i;
    return QRectF(15, contentTop() + row * RowHeight + 3, 24, 24);
}

QRectF OptionPopup::keyRect(int i) const {
    if (i < 0 || i >= keyCount()) return {};
    const settings::KeyboardKey& k = keys_.keys[static_cast<size_t>(i)];
    return QRectF(KeyboardX + k.left, KeyboardY + k.top, k.right - k.left, k.bottom - k.top);
}

int OptionPopup::keyIndexForUsage(int usage) const {
    for (int i = 0; i < keyCount(); ++i) {
        const settings::KeyboardKey& k = keys_.keys[static_cast<size_t>(i)];
        if (k.consumerUsage == 0 && k.modifiers == 0 && k.usage == usage) return i;
    }
    return -1;
}

void OptionPopup::layoutForm() {
    // At most two slider rows and three text buttons are honoured.
    if (sliders_.size() > kMaxSliders) sliders_.resize(kMaxSliders);
    if (buttonLabels_.size() > kMaxButtons) buttonLabels_.resize(kMaxButtons);
    messageHeight_ = 0;
    if (!message_.isEmpty()) {
        const QFontMetricsF metrics(uiFonts()[16]);
        messageHeight_ = metrics.boundingRect(QRectF(0, 0, 1024, 768), Qt::TextWordWrap, message_).height();
        messageHeight_ = std::min(messageHeight_, 480.0);
    }
    const QSize size = formSize();
    setFixedSize(size);

    // Slider rows: label at the left, track in the middle, value text at the right.
    for (size_t i = 0; i < sliders_.size(); ++i) {
        SliderRow& row = sliders_[i];
        const double y = contentTop() + static_cast<double>(i) * RowHeight;
        row.labelRect = QRectF(15, y, 160, RowHeight);
        row.track = QRectF(185, y + 10, size.width() - 185 - 110, 10);
        row.font = 16;
        row.visible = true;
    }

    items().clear();
    checkItem_.clear();
    buttonItem_.clear();
    SkinItem close;
    close.imageNormal = art::PopupClose;
    close.imageOn = art::PopupClose;
    close.imageHover = art::PopupCloseHover;
    close.command = static_cast<int>(Command::Close);
    close.alwaysShown = true;
    close.rect = buttonRect(0);
    close.toolTip = QStringLiteral("Close without changes");
    buttonItem_.push_back(addItem(close));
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
        item.toolTip = static_cast<size_t>(b - 1) < buttonTips_.size() ? buttonTips_[static_cast<size_t>(b - 1)] : QString();
        item.textColour = colours::LightText;
        item.font = 16;
        item.alwaysShown = true;
        item.rect = r;
        buttonItem_.push_back(addItem(item));
    }
    for (size_t i = 0; i < checks_.size(); ++i) {
        SkinItem item;
        item.kind = SkinItem::CheckBox;
        item.imageNormal = art::CheckUnticked;
        item.imageOn = art::CheckTicked;
        item.command = static_cast<int>(Command::Check);
        item.param1 = static_cast<int>(i);
        item.text = checks_[i].label;
        item.toolTip = checks_[i].toolTip;
        item.textColour = colours::LightText;
        item.font = 16;
        item.on = checks_[i].on;
        item.alwaysShown = true;
        item.rect = checkRect(static_cast<int>(i));
        checkItem_.push_back(addItem(item));
    }
    setRoundedShape(10);
    if (listForm_) rebuildVisibleList();
}

void OptionPopup::prepareToShow() {
    result_ = -1;
    confirmed_ = false;
    pressedButton_ = -1;
    dragSlider_ = -1;
    layoutForm();
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    scrollTimer_->start();
}

void OptionPopup::finish(bool ok, int button) {
    result_ = button;
    done(ok ? Accepted : Rejected);
}

void OptionPopup::done(int result) {
    if (!isVisible()) return;
    if (result == Rejected) result_ = 0;
    resultSliders_.clear();
    for (const SliderRow& row : sliders_) resultSliders_.push_back(row.value);
    resultChecks_.clear();
    for (const CheckBox& c : checks_) resultChecks_.push_back(c.on);
    scrollTimer_->stop();
    SkinDialog::done(result);
    clearConfiguration();
}

void OptionPopup::clearConfiguration() {
    title_.clear();
    message_.clear();
    buttonLabels_.clear();
    buttonTips_.clear();
    focusSlider_ = 0;
    wheelRemainder_ = 0;
    leadingColumns_ = 0;
    sliders_.clear();
    checks_.clear();
    keyboardForm_ = false;
    listForm_ = false;
    keys_ = {};
    listRows_.clear();
    visible_.clear();
    visibleDepth_.clear();
    items().clear();
}

void OptionPopup::onItemClicked(int index) {
    const SkinItem& item = this->item(index);
    if (is(item, Command::Close)) {
        finish(false, 0);
    } else if (is(item, Command::Button)) {
        confirmed_ = true;
        finish(true, item.param1);
    }
}

// ---- pointer ----

void OptionPopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return SkinDialog::mousePressEvent(event);
    const QPointF p = event->position();
    if (listForm_) {
        if (listBarRect().contains(p)) {
            draggingBar_ = true;
            mouseMoveEvent(event);
            return;
        }
        const int row = listRowAt(p);
        if (row >= 0) {
            const macro::MacroListItem& entry = listRows_[static_cast<size_t>(visible_[static_cast<size_t>(row)])];
            if (isFolderKind(entry)) {
                auto it = std::find(expanded_.begin(), expanded_.end(), entry.id);
                if (it == expanded_.end()) {
                    expanded_.push_back(entry.id);
                } else {
                    expanded_.erase(it);
                }
                rebuildVisibleList();
            } else {
                listSelection_ = entry.id;
            }
            update();
            return;
        }
    }
    const int index = itemAt(p);
    if (index >= 0 && is(item(index), Command::Check)) {
        // Check boxes toggle on the press itself.
        SkinItem& box = item(index);
        box.on = !box.on;
        checks_[static_cast<size_t>(box.param1)].on = box.on;
        repaintItem(index);
        return;
    }
    if (index >= 0) return SkinDialog::mousePressEvent(event);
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
    if (keyboardForm_) {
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
    }
    SkinDialog::mousePressEvent(event);
}

bool OptionPopup::pressOnEmpty(QMouseEvent* event) { return SkinDialog::pressOnEmpty(event); }

void OptionPopup::dragSliderTo(double x) {
    SliderRow& row = sliders_[static_cast<size_t>(dragSlider_)];
    const int value = row.valueAt(x);
    if (value != row.value) {
        row.value = value;
        update();
    }
}

void OptionPopup::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (dragSlider_ >= 0) {
        dragSliderTo(p.x());
        return;
    }
    if (draggingBar_) {
        const QRectF bar = listBarRect();
        const int rowsPerPage = static_cast<int>(ListArea.height()) / kListRowHeight;
        const int last = std::max(0, static_cast<int>(visible_.size()) + 1 - rowsPerPage);
        const double f = std::clamp((p.y() - bar.top()) / std::max(1.0, bar.height()), 0.0, 1.0);
        listTarget_ = static_cast<int>(std::lround(f * last));
        return;
    }
    SkinDialog::mouseMoveEvent(event);
}

void OptionPopup::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && (dragSlider_ >= 0 || draggingBar_)) {
        dragSlider_ = -1;
        draggingBar_ = false;
        return;
    }
    SkinDialog::mouseReleaseEvent(event);
}

void OptionPopup::wheelEvent(QWheelEvent* event) {
    // Over a slider row: one step per notch.
    for (size_t i = 0; !listForm_ && i < sliders_.size(); ++i) {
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
    if (!listForm_) return;
    const int rows = wheel_.rows(event->angleDelta().y(), static_cast<int>(visible_.size()) + 1);
    const int rowsPerPage = static_cast<int>(ListArea.height()) / kListRowHeight;
    const int last = std::max(0, static_cast<int>(visible_.size()) + 1 - rowsPerPage);
    listTarget_ = std::clamp(listTarget_ - rows, 0, last);
    event->accept();
}

void OptionPopup::keyPressEvent(QKeyEvent* event) {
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
        if (focusSlider_ >= 0 && focusSlider_ < static_cast<int>(sliders_.size())) {
            SliderRow& row = sliders_[static_cast<size_t>(focusSlider_)];
            const int value = row.valueForKey(event->key());
            if (value >= 0) {
                if (value != row.value) {
                    row.value = value;
                    update();
                }
                return;
            }
        }
        SkinDialog::keyPressEvent(event);
    }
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
            const QString shown = row.type == SliderRow::ReportRate ? row.valueText().chopped(2)
                                                                      : QString::number(row.value * row.step);
            entry.setInitialText(shown);
            if (entry.exec() != QDialog::Accepted || entry.text().trimmed() == shown || entry.text().trimmed().isEmpty())
                return;
            row.value = row.valueForTyped(entry.number());
            update();
        });
        return;
    }
    SkinDialog::mouseDoubleClickEvent(event);
}

QString OptionPopup::toolTipAt(QPointF point) const {
    if (QString own = SkinDialog::toolTipAt(point); !own.isEmpty()) return own;
    for (const SliderRow& row : sliders_) {
        if (!row.grabs(point) && !row.valueTextRect().contains(point)) continue;
        QString unit;
        if (row.type == SliderRow::ReportRate) unit = localText(strings_, TextId::HertzUnit);
        return QStringLiteral("%1: %2\nDrag, turn the wheel or use the arrow keys, Page Up/Down, Home/End;\n"
                              "double-click the value to type it%3")
            .arg(row.label, row.valueText(), unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit));
    }
    return {};
}

// ---- list form ----

void OptionPopup::rebuildVisibleList() {
    visible_.clear();
    visibleDepth_.clear();
    // Rows in their order; a row is shown when every folder above it is open.
    std::vector<std::pair<int32_t, int>> open;  // folder id, depth of its children
    auto isOpen = [&](int32_t id) { return std::find(expanded_.begin(), expanded_.end(), id) != expanded_.end(); };
    auto depthOf = [&](const macro::MacroListItem& row) -> int {
        if (row.parentId == 0) return 0;
        for (size_t i = 0; i < listRows_.size(); ++i) {
            if (listRows_[i].id == row.parentId && isFolderKind(listRows_[i])) {
                for (size_t v = 0; v < visible_.size(); ++v) {
                    if (visible_[v] == static_cast<int>(i)) return isOpen(row.parentId) ? visibleDepth_[v] + 1 : -1;
                }
                return -1;
            }
        }
        return 0;  // a parent that is not in the list: shown at the top level
    };
    for (size_t i = 0; i < listRows_.size(); ++i) {
        const int depth = depthOf(listRows_[i]);
        if (depth < 0) continue;
        visible_.push_back(static_cast<int>(i));
        visibleDepth_.push_back(depth);
    }
    const int rowsPerPage = static_cast<int>(ListArea.height()) / kListRowHeight;
    const int last = std::max(0, static_cast<int>(visible_.size()) + 1 - rowsPerPage);
    listTarget_ = std::clamp(listTarget_, 0, last);
}

QRectF OptionPopup::listRowRect(int visibleRow) const {
    const double y = ListArea.top() + visibleRow * kListRowHeight - listShown_;
    return QRectF(ListArea.left(), y, ListArea.width() - BarWidth - 4, kListRowHeight);
}

int OptionPopup::listRowAt(QPointF point) const {
    const QRectF area(ListArea.left(), ListArea.top(), ListArea.width() - BarWidth - 4, ListArea.height());
    if (!area.contains(point)) return -1;
    const int row = static_cast<int>((point.y() - ListArea.top() + listShown_) / kListRowHeight);
    return row >= 0 && row < static_cast<int>(visible_.size()) ? row : -1;
}

QRectF OptionPopup::listBarRect() const {
    if (!listForm_) return {};
    return QRectF(ListArea.right() - BarWidth, ListArea.top(), BarWidth, ListArea.height());
}

void OptionPopup::scrollStep() {
    const double target = static_cast<double>(listTarget_) * kListRowHeight;
    const double d = std::abs(target - listShown_);
    if (d < 0.5) {
        listShown_ = target;
        return;
    }
    const double u = draggingBar_ || listBarRect().contains(mapFromGlobal(QCursor::pos())) ? 2 : 1;
    double step = 1;
    if (d >= 33) step = d * u / 4;
    else if (d >= 17) step = 8 * u;
    else if (d >= 9) step = 4 * u;
    else if (d >= 5) step = 2 * u;
    step = std::min(step, d);
    listShown_ += target > listShown_ ? step : -step;
    update();
}

// ---- painting ----

void OptionPopup::paintBackground(QPainter& painter) {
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

void OptionPopup::paintContent(QPainter& painter) {
    painter.save();
    painter.setFont(uiFonts()[16]);
    painter.setPen(colours::argb(colours::LightText));
    painter.drawText(QRectF(16, 4, width() - 72, 36), Qt::AlignLeft | Qt::AlignVCenter, title_);
    if (!message_.isEmpty()) {
        painter.drawText(QRectF(16, ContentTop, width() - 32, messageHeight_ + 4), Qt::TextWordWrap | Qt::AlignLeft,
                         message_);
    }
    painter.restore();
    for (size_t i = 0; i < sliders_.size(); ++i) {
        paintSliderRow(painter, sliders_[i], static_cast<int>(i) == dragSlider_);
    }
    if (keyboardForm_) paintKeyboard(painter);
    if (listForm_) paintList(painter);
}

void OptionPopup::paintKeyboard(QPainter& painter) {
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
        const bool selected = k.consumerUsage != 0
                                  ? k.consumerUsage == keyConsumer_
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
        painter.drawText(cap.adjusted(2, 1, -2, -3), Qt::AlignCenter | Qt::TextWordWrap, qs(k.label));
    }
    painter.restore();
}

void OptionPopup::paintList(QPainter& painter) {
    painter.save();
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.setBrush(QColor(0x16, 0x18, 0x1b));
    painter.drawRoundedRect(ListArea, 6, 6);
    painter.setClipRect(ListArea.adjusted(1, 1, -1, -1));
    painter.setFont(uiFonts()[16]);
    const int rows = static_cast<int>(visible_.size());
    for (int v = 0; v <= rows; ++v) {
        const QRectF r = listRowRect(v);
        if (r.bottom() < ListArea.top() || r.top() > ListArea.bottom()) continue;
        if (v == rows) {
            painter.setPen(colours::argb(colours::MissingNormal));
            painter.drawText(r, Qt::AlignCenter, endText_);
            break;
        }
        const macro::MacroListItem& entry = listRows_[static_cast<size_t>(visible_[static_cast<size_t>(v)])];
        const bool folder = isFolderKind(entry);
        const bool selected = !folder && entry.id == listSelection_;
        if (selected) {
            painter.fillRect(r.adjusted(2, 1, -2, -1), QColor(0xFE, 0x21, 0x21, 150));
        } else if (v % 2 == 1) {
            painter.fillRect(r.adjusted(2, 0, -2, 0), QColor(255, 255, 255, 8));
        }
        const double indent = 10 + visibleDepth_[static_cast<size_t>(v)] * 18;
        if (folder) {
            const bool open = std::find(expanded_.begin(), expanded_.end(), entry.id) != expanded_.end();
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x20, 0xFF, 0xFF, 200));
            const QPointF c(r.left() + indent + 5, r.center().y());
            QPolygonF arrow;
            if (open) {
                arrow << c + QPointF(-5, -3) << c + QPointF(5, -3) << c + QPointF(0, 4);
            } else {
                arrow << c + QPointF(-3, -5) << c + QPointF(-3, 5) << c + QPointF(4, 0);
            }
            painter.drawPolygon(arrow);
        }
        painter.setPen(folder ? QColor(0x9E, 0xF6, 0xF6) : colours::argb(colours::LightText));
        painter.drawText(r.adjusted(indent + 18, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, qs(entry.name));
    }
    painter.setClipping(false);
    // Scroll bar and thumb.
    const QRectF bar = listBarRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 18));
    painter.drawRoundedRect(bar.adjusted(2, 4, -2, -4), 4, 4);
    const int rowsPerPage = static_cast<int>(ListArea.height()) / kListRowHeight;
    const int total = rows + 1;
    if (total > rowsPerPage) {
        const double span = bar.height() - 8;
        const double thumbH = std::max(24.0, span * rowsPerPage / total);
        const double maxShown = static_cast<double>(total - rowsPerPage) * kListRowHeight;
        const double y = bar.top() + 4 + (span - thumbH) * std::clamp(listShown_ / maxShown, 0.0, 1.0);
        painter.setBrush(QColor(0x20, 0xFF, 0xFF, 150));
        painter.drawRoundedRect(QRectF(bar.left() + 2, y, bar.width() - 4, thumbH), 4, 4);
    }
    painter.restore();
}

}  // namespace qkal::ui
