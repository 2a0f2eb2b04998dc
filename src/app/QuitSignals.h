#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in a terminal) into a Qt signal on
// the window thread, so the program ends through its quit path: delayed writes to the mouse go
// out and a simulated mouse's memory is saved, instead of the process dying in the middle.
#include <QtCore/QObject>

class QSocketNotifier;

namespace qkal::app {

class QuitSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers (one object per process). If the pipe cannot be created, the
  // signals keep their default action.
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;

 signals:
  void quitRequested();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qkal::app
