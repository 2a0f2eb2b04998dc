#pragma once
// Reads the UI face on a thread of its own: the font database, which Qt fills from fontconfig with
// every installed face, and the face chosen from it (milliseconds of CPU). A visible start reads
// it once the window's first frame is out, which holds no text: beside the window thread and the
// display server it slowed both while they brought the window up. When it is read the window
// draws the version line it left out meanwhile.

#include <thread>

namespace qkal::ui {
class MainWindow;
}

namespace qkal::app {

class UiFaceReader {
 public:
  explicit UiFaceReader(ui::MainWindow& window) : window_(window) {}
  // Waits for the thread: declare the reader after the window it ends the wait of.
  ~UiFaceReader();
  UiFaceReader(const UiFaceReader&) = delete;
  UiFaceReader& operator=(const UiFaceReader&) = delete;

  // Starts the thread, once; later calls do nothing. It runs at a lower priority than the window
  // thread, and ends the window's wait for the face (`MainWindow::setWaitingForFace(false)`, on
  // the window thread) when it is done, read or not.
  void start();
  bool started() const { return thread_.joinable(); }

 private:
  ui::MainWindow& window_;
  std::jthread thread_;
};

}  // namespace qkal::app
