#pragma once
// What the three option pop-ups share: a rounded frame with a title and a close button, up to
// three text buttons in a row under the form's content, the click rules of those buttons and the
// keys that close the pop-up. The forms are OptionPopup (message, sliders, check boxes),
// KeyboardPopup (the on-screen keyboard) and MacroListPopup (the macro library). Every close
// clears the configuration, so each use starts from nothing.
#include <QtCore/QString>

#include <vector>

#include "settings/Strings.h"
#include "ui/skin/SkinDialog.h"

namespace qkal::ui {

class SkinPopup : public SkinDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxButtons = 3;

  // ---- configuration (cleared on every close) ----
  void setTitle(const QString& title) { title_ = title; }
  // While it is open (the configuration is cleared on close).
  const QString& title() const { return title_; }
  // Text buttons 1..3 in order; a fourth is ignored.
  void addButton(const QString& label, const QString& toolTip = {});
  // The usual pair: button 1 "Cancel", button 2 "OK".
  void addCancelOk();

  // exec() shows the pop-up modally: Accepted when a text button closed it, Rejected when the
  // close button, Escape or reject() did (a reject() of a hidden pop-up does nothing).
  void done(int result) override;
  // The text button (1..3) that closed the pop-up, 0 when it was cancelled.
  int clickedButton() const { return result_; }

  // ---- geometry, for tests ----
  virtual QSize formSize() const = 0;
  QRectF buttonRect(int button) const;  // 0 = close button

 protected:
  static constexpr int ContentTop = 50;

  // `type` is the window type (formWindowType() for a form over its owner; a dialog window for
  // one that must not close on a click outside it).
  SkinPopup(const settings::StringTable& strings, QWidget* owner, Qt::WindowType type = formWindowType());

  // The height of the form's content between the title and the button row.
  virtual double contentHeight() const = 0;
  // Empty button columns before the text buttons (the buttons then sit at the right).
  virtual int leadingColumns() const { return 0; }
  // Layout steps of a form: measure what the size depends on, then place the content (and add
  // its items after the buttons') once the window has its size.
  virtual void measureContent() {}
  virtual void layoutContent(QSize) {}
  // The form's results are kept from its state just before it closes; then it is cleared.
  virtual void keepResults() {}
  virtual void clearContent() {}

  void prepareToShow() override;
  void paintBackground(QPainter& painter) override;
  void paintContent(QPainter& painter) override;
  void onItemClicked(int index) override;
  void keyPressEvent(QKeyEvent* event) override;

  void finish(bool ok, int button);

  const settings::StringTable& strings_;

 private:
  void layoutForm();
  void clearConfiguration();

  QString title_;
  std::vector<QString> buttonLabels_;
  std::vector<QString> buttonTips_;
  int result_ = -1;
  bool confirmed_ = false;
};

}  // namespace qkal::ui
