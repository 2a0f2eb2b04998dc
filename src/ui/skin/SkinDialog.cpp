#include "ui/skin/SkinDialog.h"

#include <QtGui/QGuiApplication>

namespace qkal::ui {

Qt::WindowType formWindowType(QStringView platformName) {
  return platformName.startsWith(u"wayland") ? Qt::Popup : Qt::Dialog;
}

Qt::WindowType formWindowType() { return formWindowType(QGuiApplication::platformName()); }

SkinDialog::SkinDialog(int backgroundImage, QSize size, QWidget* owner, Qt::WindowType type)
    : SkinSurface<QDialog>(backgroundImage, size, owner, type) {}

void SkinDialog::setVisible(bool visible) {
  if (!visible || isVisible()) return SkinSurface<QDialog>::setVisible(visible);
  // A pop-up runs without modality, even under exec(). Some compositors (weston) keep the
  // keyboard focus on the owner's surface while a pop-up holds its grab, so the keys arrive for
  // the owner's window; a modal pop-up blocks that window and the keys are lost, whereas Qt's
  // pop-up mode hands them to the open pop-up. Modality adds nothing there: while a pop-up is
  // open every click goes to it and one outside closes it.
  if (windowType() == Qt::Popup) setWindowModality(Qt::NonModal);
  prepareToShow();
  SkinSurface<QDialog>::setVisible(true);
  raise();
  activateWindow();
  setFocus();
}

}  // namespace qkal::ui
