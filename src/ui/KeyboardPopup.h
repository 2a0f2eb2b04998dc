#pragma once
// The on-screen keyboard pop-up: the keys of a keyboard layout over the keyboard picture, for
// choosing one key with modifiers, modifiers alone, or one consumer key.
//
//   KeyboardPopup keys(strings, this);
//   keys.setLayout(layout, modifiers, key);
//   keys.addCancelOk();
//   if (keys.exec() == QDialog::Accepted && keys.clickedButton() == 2) use(keys.keyCode());
#include <cstdint>

#include "settings/KeyTables.h"
#include "ui/SkinPopup.h"

namespace qkal::ui {

class KeyboardPopup : public SkinPopup {
  Q_OBJECT
 public:
  explicit KeyboardPopup(const settings::StringTable& strings = settings::defaultStrings(), QWidget* owner = nullptr);

  // The keys of `layout`; the selection starts at the given modifier byte and key code, or at a
  // consumer key (which takes no modifiers).
  void setLayout(const settings::KeyboardLayout& layout, uint8_t modifiers = 0, uint8_t key = 0, uint16_t consumer = 0);

  // ---- the choice ----
  uint8_t keyModifiers() const { return keyModifiers_; }
  uint8_t keyCode() const { return keyCode_; }
  // The consumer usage of a chosen consumer key, 0 when a key (or only modifiers) was chosen.
  uint16_t keyConsumer() const { return keyConsumer_; }

  // ---- geometry and hit areas, for tests ----
  QSize formSize() const override { return {1015, 420}; }
  QRectF keyRect(int i) const;
  int keyCount() const { return static_cast<int>(keys_.keys.size()); }
  int keyIndexForUsage(int usage) const;

 protected:
  double contentHeight() const override;
  int leadingColumns() const override { return 5; }
  void clearContent() override { keys_ = {}; }
  void paintContent(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  settings::KeyboardLayout keys_;
  uint8_t keyModifiers_ = 0;
  uint8_t keyCode_ = 0;
  uint16_t keyConsumer_ = 0;
};

}  // namespace qkal::ui
