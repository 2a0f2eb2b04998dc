#include "app/QuitSignals.h"

#include <QtCore/QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace qkal::app {
namespace {

int gWriteEnd = -1;  // written by the handler (async-signal-safe write only)
int gReadEnd = -1;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int) {
  const char byte = 1;
  if (gWriteEnd >= 0) (void)!::write(gWriteEnd, &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  gWriteEnd = fds[0];
  gReadEnd = fds[1];
  notifier_ = new QSocketNotifier(gReadEnd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    (void)!::read(gReadEnd, buffer, sizeof buffer);
    emit quitRequested();
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

QuitSignals::~QuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) ::sigaction(s, &sa, nullptr);
  delete notifier_;
  notifier_ = nullptr;
  ::close(gWriteEnd);
  ::close(gReadEnd);
  gWriteEnd = gReadEnd = -1;
}

}  // namespace qkal::app
