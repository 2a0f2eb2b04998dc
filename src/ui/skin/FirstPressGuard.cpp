#include "ui/skin/FirstPressGuard.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace qkal::ui {

FirstPressGuard::FirstPressGuard(QWidget* window) : window_(window) {
  if (qApp) qApp->installEventFilter(this);
}

FirstPressGuard::~FirstPressGuard() {
  if (qApp) qApp->removeEventFilter(this);
}

bool FirstPressGuard::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!window_ || !widget || widget->window() != window_) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  if (type == QEvent::MouseButtonRelease) {
    if (!swallowRelease_) return false;
    swallowRelease_ = false;
    return true;
  }
  const bool secondOfDouble =
      type == QEvent::MouseButtonDblClick || mouse->flags().testFlag(Qt::MouseEventCreatedDoubleClick);
  if (awaiting_ && secondOfDouble) {
    swallowRelease_ = true;
    return true;
  }
  awaiting_ = false;
  return false;
}

}  // namespace qkal::ui
