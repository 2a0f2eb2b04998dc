// The single instance with real processes: every test runs qkal-config (offscreen, simulated
// mouse) with its own runtime and home folders.
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>

#include "app/SingleInstance.h"

namespace qkal::app {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(runDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runDir());
    env_.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env_.remove(QStringLiteral("QKAL_SIMULATE"));
    env_.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
  }
  void TearDown() override {
    for (auto& p : processes_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }

  QString runDir() const { return dir_.filePath(QStringLiteral("run")); }
  QString socket() const { return QDir(runDir()).filePath(QStringLiteral("qkal-config.instance")); }

  QProcess& start(const QStringList& args) {
    processes_.push_back(std::make_unique<QProcess>());
    QProcess& p = *processes_.back();
    p.setProcessEnvironment(env_);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(QKAL_CONFIG_EXE), args);
    EXPECT_TRUE(p.waitForStarted(5000));
    return p;
  }
  // Runs a start that must end by itself; returns its exit code.
  int runToEnd(const QStringList& args, int ms = 10000) {
    QProcess& p = start(args);
    EXPECT_TRUE(ended(p, ms)) << args.join(' ').toStdString() << " did not end";
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  // QProcess::waitForFinished is false for a process that has already ended.
  static bool ended(QProcess& p, int ms = 10000) { return p.state() == QProcess::NotRunning || p.waitForFinished(ms); }
  // The running instance's status line, waiting until it answers.
  QByteArray status(int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (auto a = sendInstanceMessage(socket(), "STATUS", 1000)) return *a;
      QThread::msleep(50);
    }
    return {};
  }
  // Waits until the instance has loaded its mouse.
  QByteArray loadedStatus() {
    QElapsedTimer t;
    t.start();
    QByteArray s;
    while (t.elapsed() < 10000) {
      s = status();
      if (s.contains("device=\\\\?\\hid") && s.contains("loading=0")) break;
      QThread::msleep(50);
    }
    return s;
  }

  QTemporaryDir dir_;
  QProcessEnvironment env_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(SingleInstanceTest, SecondStartShowsTheFirstHideStaysSilentCloseEndsIt) {
  QProcess& first = start({QStringLiteral("/hide"), QStringLiteral("--simulate=long64")});
  const QByteArray loaded = loadedStatus();
  EXPECT_TRUE(loaded.startsWith("visible=0 ")) << loaded.toStdString();
  EXPECT_TRUE(loaded.contains("pid_0e03")) << loaded.toStdString();

  // A second start with /hide ends at once and leaves the window in the notification area.
  EXPECT_EQ(runToEnd({QStringLiteral("/HIDE"), QStringLiteral("--simulate=short9")}), 0);
  EXPECT_TRUE(status().startsWith("visible=0 "));

  // A plain second start ends and brings the running window to the front.
  EXPECT_EQ(runToEnd({QStringLiteral("--simulate=short9")}), 0);
  EXPECT_TRUE(status().startsWith("visible=1 ")) << status().toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);

  // /close together with /hide only closes.
  EXPECT_EQ(runToEnd({QStringLiteral("/hide"), QStringLiteral("/CLOSE")}), 0);
  ASSERT_TRUE(ended(first));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_FALSE(sendInstanceMessage(socket(), "STATUS", 500).has_value());
  EXPECT_FALSE(QFile::exists(socket()));
}

TEST_F(SingleInstanceTest, CloseWithoutInstanceDoesNothingAndLanguageIsStoredFirst) {
  EXPECT_EQ(runToEnd({QStringLiteral("/close"), QStringLiteral("/langid=1041")}), 0);
  QFile ini(dir_.filePath(QStringLiteral("home/Documents/KORVEN Q-KAL10 20/set.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << ini.fileName().toStdString();
  const QByteArray text = ini.readAll();
  EXPECT_TRUE(text.contains("[VUV]")) << text.toStdString();
  EXPECT_TRUE(text.contains("language=1041")) << text.toStdString();
  EXPECT_FALSE(QFile::exists(socket()));
}

TEST_F(SingleInstanceTest, SocketOfACrashedInstanceDoesNotBlockTheNextStart) {
  QProcess& crashed = start({QStringLiteral("/hide"), QStringLiteral("--simulate=long64")});
  ASSERT_FALSE(status().isEmpty());
  ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
  ASSERT_TRUE(crashed.waitForFinished(5000));
  ASSERT_TRUE(QFile::exists(socket()));  // left behind

  QProcess& next = start({QStringLiteral("/hide"), QStringLiteral("--simulate=short9")});
  const QByteArray s = loadedStatus();
  EXPECT_TRUE(s.contains("pid_0e01")) << s.toStdString();  // the new instance answers
  // The socket is reachable only by its owner.
  EXPECT_EQ(QFileInfo(socket()).permissions() &
                (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
            QFileDevice::Permissions());
  EXPECT_EQ(runToEnd({QStringLiteral("/close")}), 0);
  EXPECT_TRUE(ended(next));
}

TEST_F(SingleInstanceTest, TwoStartsAtOnceLeaveOneInstance) {
  QProcess& a = start({QStringLiteral("/hide"), QStringLiteral("--simulate=long64")});
  QProcess& b = start({QStringLiteral("/hide"), QStringLiteral("--simulate=long64")});
  ASSERT_FALSE(status().isEmpty());
  // Exactly one of them ends by itself (the second start with /hide).
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000 && a.state() == QProcess::Running && b.state() == QProcess::Running) {
    a.waitForFinished(20);
    b.waitForFinished(20);
  }
  EXPECT_NE(a.state() == QProcess::Running, b.state() == QProcess::Running);
  EXPECT_EQ(runToEnd({QStringLiteral("/close")}), 0);
  EXPECT_TRUE(ended(a));
  EXPECT_TRUE(ended(b));
}

}  // namespace
}  // namespace qkal::app

namespace qkal::app {
namespace {

TEST_F(SingleInstanceTest, TerminationSignalEndsThroughTheQuitPath) {
  QProcess& p = start({QStringLiteral("/hide"), QStringLiteral("--simulate=long64")});
  ASSERT_FALSE(loadedStatus().isEmpty());
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(ended(p));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);  // not killed by the signal
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(socket()));
}

}  // namespace
}  // namespace qkal::app
