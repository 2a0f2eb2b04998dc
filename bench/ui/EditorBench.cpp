// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
//   build/debug/bin/bench_ui --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#pragma push_macro("emit")
#undef emit
#include "platform/input/InputCapture.h"

namespace {
// FakeInputCapture's emit() collides with Qt's keyword of that name once Qt is included.
void send(qkal::platform::FakeInputCapture& capture, const qkal::platform::InputEvent& event) { capture.emit(event); }
}  // namespace
#pragma pop_macro("emit")

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "macro/MacroEditorModel.h"
#include "macro/MacroLibrary.h"
#include "ui/MacroEditorWindow.h"
#include "ui/MacroInstructionList.h"

namespace {

using namespace qkal;

// A shown editor holding `count` instructions of mixed kinds, its capture a fake.
struct Editor {
  explicit Editor(int count) : library({home.path().toStdString(), QStringLiteral(QKAL_RESOURCES).toStdString()}) {
    library.RebuildLibrary();
    window = std::make_unique<ui::MacroEditorWindow>(settings::defaultStrings(), &library);
    window->setCaptureFactory([this](std::string&) -> std::unique_ptr<platform::InputCapture> {
      auto fake = std::make_unique<platform::FakeInputCapture>();
      capture = fake.get();
      return fake;
    });
    std::vector<macro::MacroItem> items;
    for (int i = 0; items.size() < static_cast<size_t>(count); ++i) {
      items.push_back(macro::MakeMacroItem({0x83, static_cast<uint8_t>(4 + i % 26)}));
      items.push_back(macro::WaitItem(static_cast<uint32_t>(i % 400)));
      items.push_back(macro::MakeMacroItem({0x84, static_cast<uint8_t>(4 + i % 26)}));
      items.push_back(macro::MoveItem(false, static_cast<int16_t>(i % 50), static_cast<int16_t>(-(i % 30))));
    }
    items.resize(static_cast<size_t>(count));
    window->model().replaceMacro(u"bench", macro::MacroRunMode::OneTime, std::move(items), {}, std::nullopt);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    window->list()->sync();
    flush();
  }
  static void flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
  }
  QTemporaryDir home;
  macro::MacroLibrary library;
  std::unique_ptr<ui::MacroEditorWindow> window;
  platform::FakeInputCapture* capture = nullptr;
};

// Counts the list's paints and painted pixels.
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
};

// One whole frame of the instruction list (every row in view painted).
void BM_EditorListFrame(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  ui::MacroInstructionList* list = editor.window->list();
  list->scrollToRow(static_cast<int>(state.range(0)) / 2);
  QImage frame(list->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&frame);
    list->render(&p);
    p.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_EditorListFrame)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cursor moves down and up by one row in the middle of the list: the model changes, the list
// repaints the rows that changed, and the paint is delivered before the next move.
void BM_EditorCursorMove(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  ui::MacroInstructionList* list = editor.window->list();
  macro::MacroEditorModel& model = editor.window->model();
  model.click(static_cast<int>(state.range(0)) / 2, false);
  list->sync();
  Editor::flush();
  PaintCount count;
  list->installEventFilter(&count);
  bool down = true;
  for (auto _ : state) {
    model.moveCursor(down ? 1 : -1);
    down = !down;
    list->sync();
    Editor::flush();
  }
  list->removeEventFilter(&count);
  const double n = static_cast<double>(state.iterations());
  state.counters["paints"] = count.paints / n;
  state.counters["painted_px"] = count.pixels / std::max(count.paints, 1.0);
  state.counters["list_px"] = static_cast<double>(list->width()) * list->height();
}
BENCHMARK(BM_EditorCursorMove)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A captured key event during a recording: from the capture's call of its sink to the item in the
// list and the list painted (the event crosses to the window thread as a queued call).
void BM_EditorCaptureToList(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  ui::MacroEditorWindow& w = *editor.window;
  w.model().recorder().options().recordDelays = false;
  w.runCommand(ui::MacroEditorWindow::Record);
  if (!editor.capture) {
    state.SkipWithError("no capture");
    return;
  }
  platform::InputEvent e;
  e.kind = platform::InputEvent::Kind::Key;
  e.scanCode = 0x44;  // F10 starts the recording
  e.down = true;
  send(*editor.capture, e);
  e.down = false;
  send(*editor.capture, e);
  Editor::flush();
  bool down = true;
  int64_t t = 0;
  for (auto _ : state) {
    e.scanCode = 0x1E;  // A
    e.down = down;
    e.timeMs = ++t;
    down = !down;
    const int before = w.model().count();
    const auto start = std::chrono::steady_clock::now();
    send(*editor.capture, e);
    while (w.model().count() == before) QCoreApplication::processEvents();
    Editor::flush();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["items"] = w.model().count();
}
BENCHMARK(BM_EditorCaptureToList)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime();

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
