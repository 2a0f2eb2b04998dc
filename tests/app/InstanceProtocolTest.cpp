// The instance socket's messages, in one process: a client thread talks to the server on the
// window thread.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "app/SingleInstance.h"

namespace qkal::app {
namespace {

// Sends `message` from another thread while this thread serves; returns the answer.
std::optional<QByteArray> ask(const QString& socket, const QByteArray& message) {
  auto answer = std::async(std::launch::async, [&] { return sendInstanceMessage(socket, message, 3000); });
  QElapsedTimer t;
  t.start();
  while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return answer.get();
}

TEST(InstanceProtocol, EachMessageIsAnsweredAndRaisesItsSignal) {
  QTemporaryDir dir;
  const QString socket = QDir(dir.path()).filePath(QStringLiteral("instance"));
  InstanceServer server;
  ASSERT_EQ(server.claim(socket, {}), InstanceServer::Claim::First) << server.errorString().toStdString();
  server.setStatusProvider([] { return QByteArray("visible=1 device=x loading=0"); });
  int shows = 0, closes = 0, reloads = 0;
  QStringList tokens;
  QObject::connect(&server, &InstanceServer::showRequested, [&](const QString& token) {
    ++shows;
    tokens << token;
  });
  QObject::connect(&server, &InstanceServer::closeRequested, [&] { ++closes; });
  QObject::connect(&server, &InstanceServer::reloadRequested, [&] { ++reloads; });

  EXPECT_EQ(ask(socket, "WAIT"), QByteArray("OK"));
  EXPECT_EQ(ask(socket, "RELOAD"), QByteArray("OK"));
  EXPECT_EQ(ask(socket, "RELOAD"), QByteArray("OK"));
  EXPECT_EQ(ask(socket, "STATUS"), QByteArray("visible=1 device=x loading=0"));
  EXPECT_EQ(ask(socket, "wait"), QByteArray("UNKNOWN"));  // the protocol's words are exact
  EXPECT_EQ(ask(socket, "CLOSE"), QByteArray("OK"));
  // The activation token of a second start travels with "WAIT"; one that cannot be carried whole
  // is not passed on, and the window is shown all the same.
  EXPECT_EQ(ask(socket, waitMessage("gnome-shell/qkal-config/1234-0-host_TIME5678")), QByteArray("OK"));
  EXPECT_EQ(ask(socket, "WAIT bad\x01token"), QByteArray("OK"));
  EXPECT_EQ(ask(socket, "WAIT " + QByteArray(kMaxActivationTokenLength + 1, 't')), QByteArray("OK"));
  EXPECT_EQ(waitMessage(QByteArray(kMaxActivationTokenLength + 1, 't')), QByteArray("WAIT"));
  EXPECT_EQ(waitMessage("two words"), QByteArray("WAIT"));
  EXPECT_EQ(waitMessage({}), QByteArray("WAIT"));
  EXPECT_EQ(tokens, QStringList({QString(), QStringLiteral("gnome-shell/qkal-config/1234-0-host_TIME5678"), QString(),
                                 QString()}));
  EXPECT_EQ(shows, 4);
  EXPECT_EQ(reloads, 2);
  EXPECT_EQ(closes, 1);

  // A second claim on the same socket finds the running server (and sends its message).
  InstanceServer second;
  auto claimed = std::async(std::launch::async, [&] { return second.claim(socket, "WAIT"); });
  QElapsedTimer t;
  t.start();
  while (claimed.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(claimed.get(), InstanceServer::Claim::Running);
  EXPECT_EQ(shows, 5);
}

TEST(InstanceProtocol, AnOverlongLineIsDroppedWithoutAnAction) {
  QTemporaryDir dir;
  const QString socket = QDir(dir.path()).filePath(QStringLiteral("instance"));
  InstanceServer server;
  ASSERT_EQ(server.claim(socket, {}), InstanceServer::Claim::First);
  int any = 0;
  QObject::connect(&server, &InstanceServer::closeRequested, [&] { ++any; });
  EXPECT_FALSE(ask(socket, QByteArray(100000, 'C')).has_value());
  EXPECT_EQ(any, 0);
  EXPECT_EQ(ask(socket, "CLOSE"), QByteArray("OK"));  // still serving
  EXPECT_EQ(any, 1);
}

// A client socket of this process connected to `path` without the server's help (the kernel
// queues it until the server accepts).
int rawClient(const QString& path) {
  const QByteArray p = path.toLocal8Bit();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void serveFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// An instance of an earlier version, which knows "WAIT" only without a token: a second start
// that brings one still gets the window shown.
TEST(InstanceProtocol, AnInstanceThatKnowsNoTokenGetsThePlainWait) {
  QTemporaryDir dir;
  const QString socket = QDir(dir.path()).filePath(QStringLiteral("instance"));
  const QByteArray path = QFile::encodeName(socket);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  // The old server: each connection's line is kept; "WAIT" is the only show it knows.
  auto lines = std::async(std::launch::async, [listener] {
    std::vector<QByteArray> seen;
    for (int i = 0; i < 3; ++i) {  // the claim's probe, the message, the fallback
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) break;
      QByteArray line;
      char c;
      while (::recv(fd, &c, 1, 0) == 1 && c != '\n') line += c;
      if (!line.isEmpty()) {
        const QByteArray answer = line == "WAIT" ? "OK\n" : "UNKNOWN\n";
        (void)::send(fd, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL);
        seen.push_back(line);
      }
      ::close(fd);
    }
    return seen;
  });
  InstanceServer second;
  EXPECT_EQ(second.claim(socket, waitMessage("token-1")), InstanceServer::Claim::Running);
  EXPECT_EQ(lines.get(), (std::vector<QByteArray>{"WAIT token-1", "WAIT"}));
  ::close(listener);
}

TEST(InstanceProtocol, KeepsListeningWhenTheProcessRunsOutOfDescriptors) {
  QTemporaryDir dir;
  const QString socket = QDir(dir.path()).filePath(QStringLiteral("instance"));
  InstanceServer server;
  ASSERT_EQ(server.claim(socket, {}), InstanceServer::Claim::First);
  int reloads = 0;
  QObject::connect(&server, &InstanceServer::reloadRequested, [&] { ++reloads; });

  const int early = rawClient(socket);
  ASSERT_GE(early, 0);
  // A low descriptor limit, used up: the server's accept fails while the client waits.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 512);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> filler;
  for (int fd; (fd = ::dup(early)) >= 0;) filler.push_back(fd);
  serveFor(300);
  for (int fd : filler) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &old);

  EXPECT_TRUE(server.isListening());
  EXPECT_TRUE(QFile::exists(socket));
  // The queued client is served once descriptors are back, and so is a new one.
  ASSERT_EQ(::write(early, "RELOAD\n", 7), 7);
  char answer[8] = {};
  auto read = std::async(std::launch::async, [&] { return ::read(early, answer, sizeof answer - 1); });
  while (read.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) serveFor(5);
  EXPECT_EQ(read.get(), 3);
  EXPECT_STREQ(answer, "OK\n");
  ::close(early);
  EXPECT_EQ(ask(socket, "RELOAD"), QByteArray("OK"));
  EXPECT_EQ(reloads, 2);
}

TEST(InstanceProtocol, ASilentClientHoldsUpNoOneAndItsHalfLineDoesNothing) {
  QTemporaryDir dir;
  const QString socket = QDir(dir.path()).filePath(QStringLiteral("instance"));
  InstanceServer server;
  ASSERT_EQ(server.claim(socket, {}), InstanceServer::Claim::First);
  int closes = 0;
  QObject::connect(&server, &InstanceServer::closeRequested, [&] { ++closes; });
  // Connected first, then silent; then a word without its line end.
  const int silent = rawClient(socket);
  ASSERT_GE(silent, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 1; }, 2000));
  EXPECT_EQ(ask(socket, "STATUS"), QByteArray("visible=0 device= loading=0"));
  ASSERT_EQ(::write(silent, "CLOSE", 5), 5);
  EXPECT_EQ(ask(socket, "WAIT"), QByteArray("OK"));
  EXPECT_EQ(closes, 0);
  // The silent client is still held; the ones that asked are gone.
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 1; }, 2000)) << server.connectionCount();
  ::close(silent);
}

TEST(InstanceProtocol, AFloodOfIdleClientsNeitherGrowsNorLocksOutTheNextOne) {
  QTemporaryDir dir;
  const QString socket = QDir(dir.path()).filePath(QStringLiteral("instance"));
  InstanceServer server;
  ASSERT_EQ(server.claim(socket, {}), InstanceServer::Claim::First);
  std::vector<int> idle;
  for (int i = 0; i < 3 * kMaxInstanceClients; ++i) {
    const int fd = rawClient(socket);
    if (fd >= 0) idle.push_back(fd);
    serveFor(2);  // lets the server take them up while they come
  }
  serveFor(100);
  EXPECT_GE(idle.size(), static_cast<size_t>(2 * kMaxInstanceClients));
  EXPECT_LE(server.connectionCount(), kMaxInstanceClients);
  EXPECT_EQ(ask(socket, "STATUS"), QByteArray("visible=0 device= loading=0"));
  for (int fd : idle) ::close(fd);
}

}  // namespace
}  // namespace qkal::app
