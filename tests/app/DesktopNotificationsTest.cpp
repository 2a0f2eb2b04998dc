// Level and profile changes as the desktop's notifications (the Wayland form of the on-screen
// display), against a notification service of the test's own on a private session bus.
#include <QtCore/QProcess>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ControllerRig.h"
#include "WaitUntil.h"
#include "app/DesktopNotifications.h"
#include "device/Models.h"
#include "ui/LevelOsd.h"
#include "ui/MainWindow.h"

namespace qkal::app {

// The service's side of Notify, as the desktop's notification daemon exposes it.
class FakeNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    QString appName;
    uint replacesId;
    QString icon, summary, body;
    QVariantMap hints;
    int timeout;
  };
  std::vector<Call> calls;

 public slots:
  Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                           const QString& body, const QStringList&, const QVariantMap& hints, int timeout) {
    calls.push_back({appName, replacesId, icon, summary, body, hints, timeout});
    return replacesId != 0 ? replacesId : 40 + static_cast<uint>(calls.size());
  }
};

namespace {

using Rig = testing::ControllerRig;

// A session bus of the test's own (dbus-daemon), with the fake service on a connection of its own.
class PrivateBus {
 public:
  PrivateBus() {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QDBusConnection service = QDBusConnection::connectToBus(address_, QStringLiteral("notification-service"));
    if (!service.registerService(QStringLiteral("org.freedesktop.Notifications")) ||
        !service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                QDBusConnection::ExportScriptableSlots))
      address_.clear();
  }
  ~PrivateBus() {
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    daemon_.kill();
    daemon_.waitForFinished(2000);
  }
  bool ok() const { return !address_.isEmpty(); }
  QDBusConnection client() const { return QDBusConnection::connectToBus(address_, QStringLiteral("client")); }

  FakeNotificationService fake;

 private:
  QProcess daemon_;
  QString address_;
};

TEST(DesktopNotifications, ARunOfChangesIsOneNotificationReplacedInPlace) {
  PrivateBus bus;
  if (!bus.ok()) GTEST_SKIP() << "dbus-daemon is not installed or did not start";
  DesktopNotifications notifications(bus.client());
  notifications.show(QStringLiteral("Lv.2"), QStringLiteral("X 1600   Y 1600"), 2000);
  ASSERT_TRUE(testing::waitUntil([&] { return notifications.lastId() != 0; }, 5000));
  notifications.show(QStringLiteral("Lv.3"), QStringLiteral("X 3200   Y 3200"), 2000);
  ASSERT_TRUE(testing::waitUntil([&] { return bus.fake.calls.size() == 2; }, 5000));
  const auto& first = bus.fake.calls[0];
  EXPECT_EQ(first.replacesId, 0u);
  EXPECT_EQ(first.summary, QStringLiteral("Lv.2"));
  EXPECT_EQ(first.body, QStringLiteral("X 1600   Y 1600"));
  EXPECT_EQ(first.timeout, 2000);
  EXPECT_EQ(first.icon, QStringLiteral("io.github.qkalconfig.QkalConfig"));
  EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(), first.icon);
  EXPECT_TRUE(first.hints.value(QStringLiteral("transient")).toBool());
  // The second replaces the first: the desktop's identifier of it travels back.
  EXPECT_EQ(bus.fake.calls[1].replacesId, notifications.lastId());
  EXPECT_EQ(bus.fake.calls[1].replacesId, 41u);
  EXPECT_EQ(bus.fake.calls[1].summary, QStringLiteral("Lv.3"));
}

TEST(DesktopNotifications, WithoutAServiceNothingHappens) {
  DesktopNotifications notifications(
      QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
  notifications.show(QStringLiteral("Lv.1"), QString(), 2000);
  EXPECT_EQ(notifications.lastId(), 0u);
  QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

// With notifications set (Wayland), a level picked in the window is told through them and the
// on-screen display window stays closed.
TEST(DesktopNotifications, TheControllerSendsLevelChangesThereInsteadOfTheWindow) {
  PrivateBus bus;
  if (!bus.ok()) GTEST_SKIP() << "dbus-daemon is not installed or did not start";
  DesktopNotifications notifications(bus.client());
  Rig rig("long64", {}, [&](Controller& c) { c.setDesktopNotifications(&notifications); });
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  const int level = rig.model().currentLevel == 1 ? 2 : 1;
  emit rig.window().levelClicked(level);
  ASSERT_TRUE(testing::waitUntil([&] { return !bus.fake.calls.empty(); }, 5000));
  const auto& pair = rig.model().levels[static_cast<size_t>(level)];
  EXPECT_EQ(bus.fake.calls[0].summary, QStringLiteral("Lv.%1").arg(level + 1));
  EXPECT_TRUE(bus.fake.calls[0].body.startsWith(
      QStringLiteral("X %1   Y %2").arg(pair.x * device::kDpiPerStep).arg(pair.y * device::kDpiPerStep)))
      << bus.fake.calls[0].body.toStdString();
  ui::LevelOsd* popup = rig.window().levelPopup();
  EXPECT_TRUE(popup == nullptr || popup->countdown() == 0);
}

}  // namespace
}  // namespace qkal::app

#include "DesktopNotificationsTest.moc"
