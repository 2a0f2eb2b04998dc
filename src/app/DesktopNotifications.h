#pragma once
// The desktop's notifications (org.freedesktop.Notifications on the session bus): where the
// program cannot place a window of its own on the screen (Wayland), sensitivity and profile
// changes are shown as a notification instead of the on-screen display window, which there would
// be put anywhere by the compositor and could take the keyboard focus from a game.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

namespace qkal::app {

class DesktopNotifications : public QObject {
  Q_OBJECT
 public:
  explicit DesktopNotifications(QDBusConnection bus, QObject* parent = nullptr);

  // Shows `summary` and `body` for about `timeoutMs`, replacing this program's previous
  // notification while the desktop still shows it, so a run of changes is one bubble. Does not
  // wait for the desktop; without a notification service nothing is shown.
  void show(const QString& summary, const QString& body, int timeoutMs);

  // The desktop's identifier of the notification shown last (0 before the first answer).
  uint lastId() const { return id_; }

 signals:
  void answered();  // the desktop answered a show() (tests wait for it)

 private:
  QDBusConnection bus_;
  uint id_ = 0;
};

}  // namespace qkal::app
