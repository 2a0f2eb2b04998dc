// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/Controller.h"
#include "app/SingleInstance.h"
#include "platform/clock/Clock.h"
#include "sim/SimHidBackend.h"
#include "ui/MainWindow.h"

namespace {

using namespace qkal;

bool waitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (done()) return true;
  }
  return done();
}

// A window with its controller over a simulated mouse, loaded.
struct Loaded {
  explicit Loaded(const std::string& devices) : backend(sim::makeSimBackend(devices, clock)), link(*backend, clock) {
    window = std::make_unique<ui::MainWindow>();
    window->setAppFolder(QStringLiteral(QKAL_RESOURCES).toStdString());
    app::Controller::Options o;
    o.paths = {QStringLiteral(QKAL_RESOURCES).toStdString(), home.path().toStdString()};
    o.trayIcon = false;
    controller = std::make_unique<app::Controller>(link, settings::defaultStrings(), *window, nullptr, nullptr, o);
    controller->start();
    waitUntil([this] { return controller->deviceCurrent() && controller->settle(20); }, 10000);
  }
  ~Loaded() {
    bool done = false;
    QObject::connect(controller.get(), &app::Controller::finished, [&done] { done = true; });
    controller->requestQuit();
    waitUntil([&done] { return done; }, 10000);
  }
  QTemporaryDir home;
  platform::VirtualClock clock;
  std::unique_ptr<sim::SimHidBackend> backend;
  device::DeviceLink link;
  std::unique_ptr<ui::MainWindow> window;
  std::unique_ptr<app::Controller> controller;
};

// One full frame of the main window (everything painted into an image of the window's size).
void BM_MainWindowFullFrame(benchmark::State& state) {
  Loaded rig(state.range(0) ? "long64" : "short9");
  QImage frame(rig.window->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&frame);
    rig.window->render(&p);
    p.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.SetLabel(state.range(0) ? "long64" : "short9");
}
BENCHMARK(BM_MainWindowFullFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pointer moves between two command buttons: each move changes the hover state and the
// window repaints what changed (delivered and painted before the next move).
void BM_MainWindowHoverRepaint(benchmark::State& state) {
  Loaded rig("long64");
  rig.window->show();
  if (!QTest::qWaitForWindowExposed(rig.window.get())) state.SkipWithError("window not exposed");
  const QPoint a(700, 603), b(700, 697);  // "Report rate" and "Other"
  // Counts the paints and the painted pixels, so the figure is known to include a real paint.
  struct PaintCount : QObject {
    double paints = 0, pixels = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        ++paints;
        const QRect r = static_cast<QPaintEvent*>(e)->rect();
        pixels += static_cast<double>(r.width()) * r.height();
      }
      return false;
    }
  } count;
  rig.window->installEventFilter(&count);
  bool flip = false;
  for (auto _ : state) {
    QTest::mouseMove(rig.window.get(), flip ? a : b);
    flip = !flip;
    // Paint what the move made dirty, as the event loop would: only the two items' rectangles.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
  }
  rig.window->removeEventFilter(&count);
  const double n = static_cast<double>(state.iterations());
  state.counters["paints"] = count.paints / n;
  state.counters["painted_px"] = count.pixels / std::max(count.paints, 1.0);
}
BENCHMARK(BM_MainWindowHoverRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Start-up inside the process: window and controller built, started, until the window's first
// paint; the loaded model follows (counter load_ms).
void BM_StartupToFirstFrame(benchmark::State& state) {
  double loadMs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    QTemporaryDir home;
    platform::VirtualClock clock;
    auto backend = sim::makeSimBackend("long64", clock);
    device::DeviceLink link(*backend, clock);
    ui::MainWindow window;
    window.setAppFolder(QStringLiteral(QKAL_RESOURCES).toStdString());
    struct PaintSpy : QObject {
      bool painted = false;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
      }
    } spy;
    window.installEventFilter(&spy);
    app::Controller::Options o;
    o.paths = {QStringLiteral(QKAL_RESOURCES).toStdString(), home.path().toStdString()};
    o.trayIcon = false;
    app::Controller controller(link, settings::defaultStrings(), window, nullptr, nullptr, o);
    controller.start();
    waitUntil([&] { return spy.painted; }, 10000);
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    waitUntil([&] { return controller.deviceCurrent(); }, 10000);
    loadMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
    bool done = false;
    QObject::connect(&controller, &app::Controller::finished, [&done] { done = true; });
    controller.requestQuit();
    waitUntil([&done] { return done; }, 10000);
  }
  state.counters["load_ms"] = benchmark::Counter(loadMs / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

long rssKb(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// The real program, started with a simulated mouse, loaded and left idle for a second:
// resident memory (counter rss_mb) and the time until it answers with the mouse loaded.
void BM_ProcessIdleMemory(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("run"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(QKAL_CONFIG_EXE), {QStringLiteral("--simulate=long64")});
    p.waitForStarted();
    const QString socket = QDir(dir.filePath(QStringLiteral("run"))).filePath(QStringLiteral("qkal-config.instance"));
    double readyMs = -1;
    while (t.elapsed() < 10000) {
      auto s = app::sendInstanceMessage(socket, "STATUS", 500);
      if (s && s->contains("pid_0e03") && s->contains("loading=0")) {
        readyMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        break;
      }
      QThread::msleep(5);
    }
    QThread::msleep(1000);
    const long rss = rssKb(p.processId());
    app::sendInstanceMessage(socket, "CLOSE", 2000);
    p.waitForFinished(5000);
    state.SetIterationTime(readyMs / 1000.0);
    state.counters["rss_mb"] = static_cast<double>(rss) / 1024.0;
    state.counters["ready_ms"] = readyMs;
  }
}
BENCHMARK(BM_ProcessIdleMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
