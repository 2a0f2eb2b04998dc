#pragma once
// One running qkal-config per user, and the messages other processes send it, over a local
// socket in the user's runtime folder ($XDG_RUNTIME_DIR, or /tmp/qkal-<uid> with mode 0700;
// the socket itself is user-only):
//   "WAIT" [TOKEN]
//             a second start: the running instance shows its window and comes to the front;
//             TOKEN is the second start's XDG activation token, which lets the running
//             instance's window take the focus on Wayland (the launcher gave it to the start the
//             user made, not to the running program)
//   "CLOSE"   a start with /close: the running instance ends
//   "RELOAD"  another program changed the mouse: it is loaded again and the macro library read
//             again
//   "STATUS"  answered with one line "visible=0|1 device=<path> loading=0|1"
// Each message is one line; the server answers every line with one line ("OK" or the status)
// and closes the connection.
//
// Claiming the instance happens under a file lock, so two starts at the same moment cannot
// both become the first; a socket file left by a crashed instance answers nobody and is
// replaced.
//
// The server keeps listening whatever a client does or the process runs short of: a connection
// that cannot be accepted (no descriptor left) waits in the queue and is taken up again shortly
// after; at most kMaxInstanceClients connections are held (a new one drops the oldest) and each
// is dropped when it has not sent its line within kInstanceClientTimeoutMs.
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace qkal::app {

inline constexpr const char* kInstanceName = "QKAL10 20GAME5";
inline constexpr int kMaxInstanceClients = 16;
inline constexpr int kInstanceClientTimeoutMs = 5000;
// The longest activation token carried by "WAIT" (compositors' tokens are a few dozen characters).
inline constexpr int kMaxActivationTokenLength = 255;

// The "WAIT" message of a second start that holds `activationToken` (empty: none). A token that
// could not be carried whole (too long, or with a character outside printable ASCII) is left out.
QByteArray waitMessage(const QByteArray& activationToken);

// The socket path in the runtime folder; empty (with the reason in *error) when the folder is
// unusable.
QString instanceSocketPath(QString* error = nullptr);

// Sends one message to the instance listening at `socketPath` and returns its answer line;
// nothing when no instance answers within `timeoutMs`.
std::optional<QByteArray> sendInstanceMessage(const QString& socketPath, const QByteArray& message,
                                              int timeoutMs = 3000);

class InstanceServer : public QObject {
  Q_OBJECT
 public:
  enum class Claim {
    First,    // this process is the instance and listens
    Running,  // another instance answered (and received `messageIfRunning`, if any)
    Failed,   // no instance runs but the socket could not be created
  };

  explicit InstanceServer(QObject* parent = nullptr);
  ~InstanceServer() override;

  // Becomes the running instance at `socketPath`, or, when one runs already, sends it
  // `messageIfRunning` (an empty message sends nothing). A running instance that does not know a
  // "WAIT" with a token gets the plain "WAIT" instead.
  Claim claim(const QString& socketPath, const QByteArray& messageIfRunning);
  QString errorString() const { return error_; }

  // The answer to "STATUS" (default: "visible=0 device= loading=0").
  void setStatusProvider(std::function<QByteArray()> provider) { status_ = std::move(provider); }

  bool isListening() const { return listenFd_ >= 0; }
  // Client connections held open at this moment.
  int connectionCount() const { return static_cast<int>(clients_.size()); }

 signals:
  // `activationToken` is empty when the second start brought none.
  void showRequested(const QString& activationToken);
  void closeRequested();
  void reloadRequested();

 private:
  // One client connection (plain sockets: the window needs no network library for this).
  struct Client {
    quint64 id = 0;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* timeout = nullptr;
    QByteArray received;
  };

  bool listen(const QString& socketPath);
  void onConnection();
  void adopt(int fd);
  void onReadable(quint64 id);
  void drop(quint64 id);

  int listenFd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QString socketPath_;
  ino_t socketInode_ = 0;  // the socket file this server made (removed at the end only if still it)
  bool retryArmed_ = false;
  std::vector<Client> clients_;  // oldest first
  quint64 nextClientId_ = 1;
  QString error_;
  std::function<QByteArray()> status_;
};

}  // namespace qkal::app
