#include "app/DesktopNotifications.h"

#include <QtCore/QVariantMap>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

#include "host/Autostart.h"

namespace qkal::app {

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void DesktopNotifications::show(const QString& summary, const QString& body, int timeoutMs) {
  if (!bus_.isConnected()) return;
  const QString desktopId = QString::fromUtf8(host::kDesktopId.data(), static_cast<qsizetype>(host::kDesktopId.size()));
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), desktopId);
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(0)));  // low: no sound, no pop-up queue
  hints.insert(QStringLiteral("transient"), true);                         // not kept in the history
  call << QStringLiteral("qkal-config") << id_ << desktopId << summary << body << QStringList() << hints << timeoutMs;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    const QDBusPendingReply<uint> reply = *w;
    if (reply.isValid()) id_ = reply.value();
    w->deleteLater();
    emit answered();
  });
}

}  // namespace qkal::app
