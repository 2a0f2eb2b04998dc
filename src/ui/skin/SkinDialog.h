#pragma once
// Base of the skinned dialogs (the option pop-ups, the button settings dialog): the skin surface
// on QDialog. A dialog is shown with exec() (or open()) and closed with accept(), reject() or
// done(); every way of closing it (Escape, the window manager's close, a close from its owner)
// ends in done(), so a subclass keeps its results in one override of done().
//
//   OptionPopup dlg(strings, this);
//   dlg.addCancelOk();
//   if (dlg.exec() == QDialog::Accepted && dlg.clickedButton() == 2) ...
#include "ui/skin/SkinWindow.h"

namespace qkal::ui {

// The window type of a short form that opens over its owner (the option, keyboard and macro list
// pop-ups).
// Under X11 it is a dialog window that the program moves over its owner. A Wayland client cannot
// place a window on the screen (the compositor puts a dialog window where it likes), but it can
// place a pop-up surface relative to the window that opened it: there the form is a pop-up, at
// the same offset from its owner, and a click outside it closes it as Cancel. A pop-up is never
// modal (keys that arrive for its owner's window go to it).
Qt::WindowType formWindowType(QStringView platformName);
Qt::WindowType formWindowType();  // for the running platform

class SkinDialog : public SkinSurface<QDialog> {
  Q_OBJECT
 public:
  SkinDialog(int backgroundImage, QSize size, QWidget* owner, Qt::WindowType type = Qt::Dialog);

  // Showing runs prepareToShow() first, then raises the dialog and gives it the keyboard.
  void setVisible(bool visible) override;

 protected:
  // Called each time the dialog is about to show: lay out the form and place the window.
  virtual void prepareToShow() {}
};

}  // namespace qkal::ui
