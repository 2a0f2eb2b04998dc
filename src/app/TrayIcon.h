#pragma once
// The notification-area icon: a left click opens its menu (Show the window, Quit) unless a double
// click follows, which shows the window at once.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace qkal::app {

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  // `menuParent` owns the menu (the main window).
  TrayIcon(const QString& toolTip, const QString& showText, const QString& quitText, QWidget* menuParent,
           QObject* parent = nullptr);
  void show();
  void hide();

 signals:
  void showRequested();
  void quitRequested();

 private:
  QMenu* menu_;
  QSystemTrayIcon* icon_;
  QTimer menuDelay_;  // the left click's menu waits this long for a second click
};

}  // namespace qkal::app
