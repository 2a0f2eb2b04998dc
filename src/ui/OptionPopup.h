#pragma once
// The general-purpose modal pop-up. The owner fills in a title, an optional message, up to three
// text buttons, up to two slider rows and some check boxes (plain form), or switches it to its
// on-screen keyboard form or its library list form, shows it with exec() and reads the results.
// Every close clears the configuration, so each use starts from nothing.
//
//   OptionPopup dlg(strings, this);
//   dlg.setTitle(text);
//   dlg.addSlider(row);
//   dlg.addButton(cancel); dlg.addButton(ok);
//   if (dlg.exec() == QDialog::Accepted && dlg.clickedButton() == 2) use(dlg.sliderValue(0));
#include <QtCore/QString>

#include <cstdint>
#include <vector>

#include "macro/MacroListItem.h"
#include "settings/KeyTables.h"
#include "settings/Strings.h"
#include "ui/SliderRow.h"
#include "ui/WheelSpeed.h"
#include "ui/skin/SkinDialog.h"

class QTimer;

namespace qkal::ui {

class OptionPopup : public SkinDialog {
    Q_OBJECT
public:
    static constexpr int kMaxButtons = 3;
    static constexpr int kMaxSliders = 2;
    static constexpr int kMaxChecks = 10;
    static constexpr int kPlainWidth = 560;
    static constexpr int kListRowHeight = 30;

    explicit OptionPopup(const settings::StringTable& strings = settings::defaultStrings(),
                       QWidget* owner = nullptr);
    ~OptionPopup() override;

    // ---- configuration (cleared on every close) ----
    void setTitle(const QString& title) { title_ = title; }
    void setMessage(const QString& message) { message_ = message; }
    // While it is open (the configuration is cleared on close).
    const QString& title() const { return title_; }
    const QString& message() const { return message_; }
    // Text buttons 1..3 in order; a fourth is ignored.
    void addButton(const QString& label, const QString& toolTip = {});
    // The usual pair: button 1 "Cancel", button 2 "OK".
    void addCancelOk();
    void setLeadingColumns(int columns) { leadingColumns_ = columns; }
    // Slider rows (the main window's row layout; track and label rectangles are placed here).
    void addSlider(const SliderRow& row);
    void addCheckBox(const QString& label, bool on, const QString& toolTip = {});
    // Keyboard form: the keys of `layout` over the keyboard picture; the selection starts at the
    // given modifier byte and key code, or at a consumer key (which takes no modifiers).
    void setKeyboardForm(const settings::KeyboardLayout& layout, uint8_t modifiers = 0, uint8_t key = 0,
                         uint16_t consumer = 0);
    // List form: the library rows (folders open and close, a macro or function is selected).
    void setListForm(std::vector<macro::MacroListItem> rows, const QString& endText);

    // exec() shows the pop-up modally: Accepted when a text button closed it, Rejected when the
    // close button, Escape or reject() did (a reject() of a hidden pop-up does nothing).
    void done(int result) override;
    // The same as reject(); kept until the controller calls reject() itself.
    void closeDialog() { reject(); }

    // ---- results (valid after exec) ----
    // The text button (1..3) that closed the pop-up, 0 when it was cancelled.
    int clickedButton() const { return result_; }
    int sliderValue(int i) const;
    bool checkValue(int i) const;
    uint8_t keyModifiers() const { return keyModifiers_; }
    uint8_t keyCode() const { return keyCode_; }
    // The consumer usage of a chosen consumer key, 0 when a key (or only modifiers) was chosen.
    uint16_t keyConsumer() const { return keyConsumer_; }
    // The picked row of the list form (id), or -1.
    int32_t listSelection() const { return listSelection_; }
    bool confirmed() const { return confirmed_; }

    // ---- geometry and hit areas, for tests ----
    QSize formSize() const;
    QRectF buttonRect(int button) const;  // 0 = close button
    QRectF checkRect(int i) const;
    const SliderRow& slider(int i) const { return sliders_.at(static_cast<size_t>(i)); }
    QRectF keyRect(int i) const;
    int keyCount() const { return static_cast<int>(keys_.keys.size()); }
    int keyIndexForUsage(int usage) const;
    QRectF listRowRect(int visibleRow) const;
    int visibleListRows() const { return static_cast<int>(visible_.size()); }
    double listPosition() const { return listShown_; }
    int listTarget() const { return listTarget_; }
    bool isKeyboardForm() const { return keyboardForm_; }
    bool isListForm() const { return listForm_; }

    // One step of the smooth list scroll (the 10 ms timer runs this); public for tests.
    void scrollStep();

protected:
    void prepareToShow() override;
    void paintBackground(QPainter& painter) override;
    void paintContent(QPainter& painter) override;
    void onItemClicked(int index) override;
    bool pressOnEmpty(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QString toolTipAt(QPointF point) const override;

private:
    struct CheckBox {
        QString label;
        bool on = false;
        QString toolTip;
    };
    void layoutForm();
    void finish(bool ok, int button);
    void clearConfiguration();
    void rebuildVisibleList();
    int listRowAt(QPointF point) const;
    QRectF listBarRect() const;
    int contentTop() const;
    void paintKeyboard(QPainter& painter);
    void paintList(QPainter& painter);
    void dragSliderTo(double x);

    const settings::StringTable& strings_;
    QString title_;
    QString message_;
    std::vector<QString> buttonLabels_;
    std::vector<QString> buttonTips_;
    int focusSlider_ = 0;      // the slider the keys move
    int wheelRemainder_ = 0;
    int leadingColumns_ = 0;
    std::vector<SliderRow> sliders_;
    std::vector<CheckBox> checks_;
    bool keyboardForm_ = false;
    bool listForm_ = false;
    settings::KeyboardLayout keys_;
    std::vector<macro::MacroListItem> listRows_;
    std::vector<int> visible_;       // indices into listRows_ of the rows shown, in order
    std::vector<int> visibleDepth_;
    std::vector<int32_t> expanded_;  // folder ids that are open
    QString endText_;
    int listTarget_ = 0;             // first row the list scrolls to
    double listShown_ = 0;           // first row shown (follows the target)
    bool draggingBar_ = false;
    WheelSpeed wheel_;
    QTimer* scrollTimer_ = nullptr;

    double messageHeight_ = 0;
    int pressedButton_ = -1;
    int dragSlider_ = -1;
    int result_ = -1;
    bool confirmed_ = false;
    uint8_t keyModifiers_ = 0;
    uint8_t keyCode_ = 0;
    uint16_t keyConsumer_ = 0;
    int32_t listSelection_ = -1;
    std::vector<int> checkItem_;     // item index of each check box
    std::vector<int> buttonItem_;    // item index of buttons 0..count
    std::vector<int> resultSliders_;  // values at the last close
    std::vector<bool> resultChecks_;
};

}  // namespace qkal::ui
