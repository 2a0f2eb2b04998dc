#include "app/UiFaceReader.h"

#include <QtCore/QMetaObject>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "ui/MainWindow.h"
#include "ui/skin/UiFonts.h"

namespace qkal::app {

UiFaceReader::~UiFaceReader() {
  if (thread_.joinable()) thread_.join();
}

void UiFaceReader::start() {
  if (thread_.joinable()) return;
  thread_ = std::jthread([window = &window_] {
#ifdef __linux__
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
    try {
      (void)ui::uiFonts();
    } catch (...) {
      // The window's first text reads the face itself.
    }
    // Queued to the window's thread; the window outlives this thread (joined first).
    QMetaObject::invokeMethod(
        window, [window] { window->setWaitingForFace(false); }, Qt::QueuedConnection);
  });
}

}  // namespace qkal::app
