#include "app/SingleInstance.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <mutex>

#include "platform/lock/ProcessLock.h"

namespace qkal::app {
namespace {

constexpr qint64 kMaxLine = 64;  // the longest message line read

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
  if (server_) server_->close();  // removes the socket file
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
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketPath)) {
    error_ = server_->errorString();
    delete server_;
    server_ = nullptr;
    return Claim::Failed;
  }
  connect(server_, &QLocalServer::newConnection, this, &InstanceServer::onConnection);
  return Claim::First;
}

void InstanceServer::onConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
    // A client that never sends its line is dropped.
    QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
    if (socket->bytesAvailable() > 0) onReadable(socket);
  }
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
  if (line == "WAIT") emit showRequested();
  else if (line == "CLOSE") emit closeRequested();
  else if (line == "RELOAD") emit reloadRequested();
}

}  // namespace qkal::app
