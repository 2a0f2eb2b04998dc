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
  prepareToShow();
  SkinSurface<QDialog>::setVisible(true);
  raise();
  activateWindow();
  setFocus();
}

}  // namespace qkal::ui
