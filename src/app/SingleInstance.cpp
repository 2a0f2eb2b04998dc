#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/lock/ProcessLock.h"

namespace qkal::app {
namespace {

constexpr qint64 kMaxLine = 64;      // the longest message line read
constexpr int kAcceptRetryMs = 100;  // pause after a failed accept (no descriptor or memory left)

}  // namespace

QString instanceSocketPath(QString* error) {
  std::string why;
  const std::string dir = platform::lockDirectory(&why);
  if (dir.empty()) {
    if (error) *error = QString::fromStdString(why);
    return {};
  }
  return QDir(QString::fromStdString(dir)).filePath(QStringLiteral("qkal-config.instance"));
}

std::optional<QByteArray> sendInstanceMessage(const QString& socketPath, const QByteArray& message, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(timeoutMs)) return std::nullopt;
  socket.write(message + '\n');
  if (!socket.waitForBytesWritten(timeoutMs)) return std::nullopt;
  QByteArray answer;
  while (!answer.contains('\n')) {
    if (!socket.waitForReadyRead(timeoutMs)) break;
    answer += socket.readAll();
    if (answer.size() > 4096) break;
  }
  socket.disconnectFromServer();
  if (!answer.contains('\n')) return std::nullopt;
  return answer.left(answer.indexOf('\n'));
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() {
  if (listenFd_ < 0) return;
  delete notifier_;
  ::close(listenFd_);
  // The file is removed only while it is still this server's socket.
  struct stat st {};
  const QByteArray path = QFile::encodeName(socketPath_);
  if (::lstat(path.constData(), &st) == 0 && st.st_ino == socketInode_) ::unlink(path.constData());
}

// The listening socket is made here rather than by QLocalServer, which closes it for good (and
// removes the file) when one accept fails, so that a process out of descriptors would let a
// second instance start.
bool InstanceServer::listen(const QString& socketPath) {
  const QByteArray path = QFile::encodeName(socketPath);
  sockaddr_un addr{};
  if (static_cast<size_t>(path.size()) >= sizeof addr.sun_path) {
    error_ = QStringLiteral("socket path too long: ") + socketPath;
    return false;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, kMaxInstanceClients) != 0 ||
      ::lstat(path.constData(), &st) != 0) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return false;
  }
  listenFd_ = fd;
  socketPath_ = socketPath;
  socketInode_ = st.st_ino;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &InstanceServer::onConnection);
  return true;
}

InstanceServer::Claim InstanceServer::claim(const QString& socketPath, const QByteArray& messageIfRunning) {
  if (socketPath.isEmpty()) {
    error_ = QStringLiteral("no runtime folder for the instance socket");
    return Claim::Failed;
  }
  // The lock spans "is one running?" and "listen", so two starts never both listen.
  auto lock = platform::makeProcessLock(std::string(kInstanceName) + " instance");
  std::lock_guard guard(*lock);

  {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(1000)) {
      probe.disconnectFromServer();
      if (!messageIfRunning.isEmpty()) sendInstanceMessage(socketPath, messageIfRunning);
      return Claim::Running;
    }
  }
  // Nobody answers: whatever socket file is there was left by an instance that died.
  QLocalServer::removeServer(socketPath);
  return listen(socketPath) ? Claim::First : Claim::Failed;
}

void InstanceServer::onConnection() {
  if (listenFd_ < 0) return;
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // No descriptor or memory left (EMFILE, ENFILE, ENOBUFS, ENOMEM): the client stays queued.
      // Listening pauses briefly instead of spinning on the same failure, and never ends.
      notifier_->setEnabled(false);
      if (!retryArmed_) {
        retryArmed_ = true;
        QTimer::singleShot(kAcceptRetryMs, this, [this] {
          retryArmed_ = false;
          notifier_->setEnabled(true);
          onConnection();
        });
      }
      return;
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
      ::close(fd);
      delete socket;
      continue;
    }
    adopt(socket);
  }
}

void InstanceServer::adopt(QLocalSocket* socket) {
  // A flood of idle connections cannot lock the next client out: the oldest one makes room.
  while (clients_.size() >= kMaxInstanceClients) {
    QLocalSocket* oldest = clients_.takeFirst();
    oldest->abort();
    oldest->deleteLater();
  }
  clients_.append(socket);
  connect(socket, &QObject::destroyed, this, [this, socket] { clients_.removeOne(socket); });
  connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
    clients_.removeOne(socket);
    socket->deleteLater();
  });
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
  // A client that never sends its line is dropped.
  QTimer::singleShot(kInstanceClientTimeoutMs, socket, [socket] { socket->abort(); });
  if (socket->bytesAvailable() > 0) onReadable(socket);
}

void InstanceServer::onReadable(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxLine) socket->abort();
    return;
  }
  QByteArray line = socket->readLine(kMaxLine + 1);
  if (!line.endsWith('\n')) {  // longer than any message: not one of ours
    socket->abort();
    return;
  }
  line = line.trimmed();
  // The answer goes out before the request is acted on: CLOSE may end this process.
  const bool known = line == "WAIT" || line == "CLOSE" || line == "RELOAD" || line == "STATUS";
  QByteArray answer = known ? QByteArray("OK") : QByteArray("UNKNOWN");
  if (line == "STATUS") answer = status_ ? status_() : QByteArray("visible=0 device= loading=0");
  socket->write(answer + '\n');
  socket->flush();
  socket->disconnectFromServer();
  if (line == "WAIT")
    emit showRequested();
  else if (line == "CLOSE")
    emit closeRequested();
  else if (line == "RELOAD")
    emit reloadRequested();
}

}  // namespace qkal::app
