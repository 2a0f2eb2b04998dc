#include "app/SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/lock/ProcessLock.h"

namespace qkal::app {
namespace {

constexpr qint64 kMaxLine = 300;     // the longest message line read (a "WAIT" with its token)
constexpr int kAcceptRetryMs = 100;  // pause after a failed accept (no descriptor or memory left)

bool socketAddress(const QString& socketPath, sockaddr_un& addr) {
  const QByteArray path = QFile::encodeName(socketPath);
  addr = {};
  if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
  return true;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// A connected client socket (non-blocking), or -1 when nobody listens at the path. A full
// backlog (a busy instance) is retried until the deadline; `busy` tells that case apart.
int connectTo(const QString& socketPath, const QDeadlineTimer& deadline, bool* busy = nullptr) {
  if (busy) *busy = false;
  sockaddr_un addr{};
  if (!socketAddress(socketPath, addr)) return -1;
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    const int error = errno;
    ::close(fd);
    if (error != EAGAIN && error != EINTR) return -1;
    if (busy) *busy = true;
    if (deadline.hasExpired()) return -1;
    QThread::msleep(10);
  }
}

bool usableToken(const QByteArray& token) {
  return !token.isEmpty() && token.size() <= kMaxActivationTokenLength &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

QByteArray waitMessage(const QByteArray& activationToken) {
  return usableToken(activationToken) ? "WAIT " + activationToken : QByteArray("WAIT");
}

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
  const QDeadlineTimer deadline(timeoutMs);
  const int fd = connectTo(socketPath, deadline);
  if (fd < 0) return std::nullopt;
  const QByteArray line = message + '\n';
  qsizetype sent = 0;
  while (sent < line.size()) {
    const ssize_t n = ::send(fd, line.constData() + sent, static_cast<size_t>(line.size() - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += n;
    } else if (n < 0 && errno != EINTR && (errno != EAGAIN || !waitFor(fd, POLLOUT, deadline))) {
      ::close(fd);
      return std::nullopt;
    }
  }
  QByteArray answer;
  while (!answer.contains('\n') && answer.size() <= 4096) {
    char buffer[512];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      answer.append(buffer, n);
    } else if (n == 0 || (errno != EINTR && (errno != EAGAIN || !waitFor(fd, POLLIN, deadline)))) {
      break;  // closed, failed or out of time
    }
  }
  ::close(fd);
  if (!answer.contains('\n')) return std::nullopt;
  return answer.left(answer.indexOf('\n'));
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() {
  while (!clients_.empty()) drop(clients_.front().id);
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
    bool busy = false;
    const int probe = connectTo(socketPath, QDeadlineTimer(1000), &busy);
    if (probe >= 0) ::close(probe);
    // An instance whose queue stayed full for the whole second is still an instance: its socket
    // is not taken over.
    if (probe >= 0 || busy) {
      if (!messageIfRunning.isEmpty()) {
        const auto answer = sendInstanceMessage(socketPath, messageIfRunning);
        if (answer == "UNKNOWN" && messageIfRunning.startsWith("WAIT ")) sendInstanceMessage(socketPath, "WAIT");
      }
      return Claim::Running;
    }
  }
  // Nobody answers: whatever socket file is there was left by an instance that died.
  ::unlink(QFile::encodeName(socketPath).constData());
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
    adopt(fd);
  }
}

void InstanceServer::adopt(int fd) {
  // A flood of idle connections cannot lock the next client out: the oldest one makes room.
  while (clients_.size() >= static_cast<size_t>(kMaxInstanceClients)) drop(clients_.front().id);
  Client client;
  client.id = nextClientId_++;
  client.fd = fd;
  const quint64 id = client.id;
  client.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(client.notifier, &QSocketNotifier::activated, this, [this, id] { onReadable(id); });
  // A client that never sends its line is dropped.
  client.timeout = new QTimer(this);
  client.timeout->setSingleShot(true);
  connect(client.timeout, &QTimer::timeout, this, [this, id] { drop(id); });
  client.timeout->start(kInstanceClientTimeoutMs);
  clients_.push_back(client);
  onReadable(id);  // the line may be there already
}

void InstanceServer::drop(quint64 id) {
  const auto it = std::find_if(clients_.begin(), clients_.end(), [id](const Client& c) { return c.id == id; });
  if (it == clients_.end()) return;
  // The notifier and the timer may be the ones calling: they go once control is back in the loop.
  it->notifier->setEnabled(false);
  it->notifier->disconnect(this);
  it->notifier->deleteLater();
  it->timeout->stop();
  it->timeout->disconnect(this);
  it->timeout->deleteLater();
  ::close(it->fd);
  clients_.erase(it);
}

void InstanceServer::onReadable(quint64 id) {
  const auto it = std::find_if(clients_.begin(), clients_.end(), [id](const Client& c) { return c.id == id; });
  if (it == clients_.end()) return;
  Client& client = *it;
  for (;;) {
    char buffer[256];
    const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      client.received.append(buffer, n);
      if (client.received.contains('\n') || client.received.size() > kMaxLine) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    drop(id);  // the client went away (or the connection failed) without a whole line
    return;
  }
  const qsizetype end = client.received.indexOf('\n');
  if (end < 0 || end + 1 > kMaxLine) {
    // No line yet; one longer than any message is not one of ours.
    if (end >= 0 || client.received.size() > kMaxLine) drop(id);
    return;
  }
  QByteArray line = client.received.left(end).trimmed();
  // "WAIT" may carry the second start's activation token; one that is not usable is ignored.
  QString token;
  if (line.startsWith("WAIT ")) {
    const QByteArray given = line.mid(5).trimmed();
    if (usableToken(given)) token = QString::fromLatin1(given);
    line = "WAIT";
  }
  // The answer goes out before the request is acted on: CLOSE may end this process.
  const bool known = line == "WAIT" || line == "CLOSE" || line == "RELOAD" || line == "STATUS";
  QByteArray answer = known ? QByteArray("OK") : QByteArray("UNKNOWN");
  if (line == "STATUS") answer = status_ ? status_() : QByteArray("visible=0 device= loading=0");
  answer += '\n';
  // A short line into a fresh connection's empty buffer: it goes out whole.
  (void)::send(client.fd, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL);
  drop(id);
  if (line == "WAIT")
    emit showRequested(token);
  else if (line == "CLOSE")
    emit closeRequested();
  else if (line == "RELOAD")
    emit reloadRequested();
}

}  // namespace qkal::app
