// The yardstick of the window start benchmark: the least a Qt Widgets program does to show a window
// of the main window's size (1024 x 768), painted with one colour. Ends on SIGTERM like qkal-config.
#include <QtCore/QSocketNotifier>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace {

int signalPipe[2] = {-1, -1};

void onTerm(int) {
  const char c = 1;
  (void)!::write(signalPipe[1], &c, 1);
}

class PlainWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x2A, 0x30, 0x38));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
    std::signal(SIGTERM, onTerm);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  }
  PlainWindow window;
  window.setWindowTitle(QStringLiteral("minimal"));
  window.setFixedSize(1024, 768);
  window.show();
  return app.exec();
}
