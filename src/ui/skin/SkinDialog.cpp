#include "ui/skin/SkinDialog.h"

namespace qkal::ui {

SkinDialog::SkinDialog(int backgroundImage, QSize size, QWidget* owner)
    : SkinSurface<QDialog>(backgroundImage, size, owner, Qt::Dialog) {}

void SkinDialog::setVisible(bool visible) {
  if (!visible || isVisible()) return SkinSurface<QDialog>::setVisible(visible);
  prepareToShow();
  SkinSurface<QDialog>::setVisible(true);
  raise();
  activateWindow();
  setFocus();
}

}  // namespace qkal::ui
