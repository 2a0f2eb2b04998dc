#include "app/TrayIcon.h"

#include <QtGui/QCursor>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

#include "ui/skin/SkinImage.h"

namespace qkal::app {

namespace {
constexpr int kDoubleClickWaitMs = 500;
}

TrayIcon::TrayIcon(const QString& toolTip, const QString& showText, const QString& quitText, QWidget* menuParent,
                   QObject* parent)
    : QObject(parent), menu_(new QMenu(menuParent)), icon_(new QSystemTrayIcon(ui::applicationIcon(), this)) {
  menu_->addAction(showText, this, &TrayIcon::showRequested);
  menu_->addAction(quitText, this, &TrayIcon::quitRequested);
  icon_->setToolTip(toolTip);
  icon_->setContextMenu(menu_);
  menuDelay_.setSingleShot(true);
  menuDelay_.setInterval(kDoubleClickWaitMs);
  connect(&menuDelay_, &QTimer::timeout, this, [this] { menu_->popup(QCursor::pos()); });
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
      case QSystemTrayIcon::Trigger:  // left click: the menu, unless a double click follows
        menuDelay_.start();
        break;
      case QSystemTrayIcon::DoubleClick:
        menuDelay_.stop();
        emit showRequested();
        break;
      default:
        break;
    }
  });
}

void TrayIcon::show() { icon_->show(); }

void TrayIcon::hide() { icon_->hide(); }

}  // namespace qkal::app
