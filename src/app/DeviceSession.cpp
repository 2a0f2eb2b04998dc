#include "app/DeviceSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <chrono>
#include <future>

#include "app/DeviceWorker.h"

namespace qkal::app {

namespace {
constexpr int kQuitDrainMs = 5000;  // how long the end waits for queued writes
}

using device::SettingsSync;
using device::SyncResult;

DeviceSession::DeviceSession(device::DeviceLink& link, const std::atomic<bool>& quitting, QObject* parent)
    : QObject(parent),
      quitting_(quitting),
      sync_(std::make_unique<SettingsSync>(link, work_)),
      worker_(std::make_unique<DeviceWorker>()) {
  // When the worker runs dry it hands its model to the window thread.
  worker_->setIdleCallback([this](uint64_t job) {
    auto copy = std::make_shared<device::DeviceSettings>(work_);
    const int modelType = device::loadedModelType(work_);
    QMetaObject::invokeMethod(
        this, [this, job, copy, modelType] { offerModel(job, copy, modelType); }, Qt::QueuedConnection);
  });
}

DeviceSession::~DeviceSession() {
  if (worker_) worker_->finish(kQuitDrainMs);
}

void DeviceSession::enqueue(QString what, Op op, bool keepOnQuit) {
  const uint64_t n = worker_->post(
      [this, what = std::move(what), op = std::move(op)] {
        const SyncResult r = op(*sync_);
        if (r.ok() || what.isEmpty()) return;
        QMetaObject::invokeMethod(
            this, [this, what, r] { emit failed(what, r); }, Qt::QueuedConnection);
      },
      keepOnQuit);
  if (n != 0) lastQueued_ = n;
}

void DeviceSession::post(std::function<void()> job) {
  const uint64_t n = worker_->post(std::move(job));
  if (n != 0) lastQueued_ = n;
}

void DeviceSession::startLoad(const std::string& preferred, bool evenIfLoading) {
  if (!evenIfLoading && loading()) return;
  loadQueued_ = true;
  emit loadStateChanged(true);
  enqueue(
      QStringLiteral("Loading the mouse"),
      [this, preferred](SettingsSync& s) {
        s.setPreferredDevice(preferred);
        const SyncResult r = s.RunLoader();
        QMetaObject::invokeMethod(
            this,
            [this] {
              loadQueued_ = false;
              emit loadStateChanged(false);
            },
            Qt::QueuedConnection);
        return r;
      },
      false);
}

bool DeviceSession::loading() const { return loadQueued_ || sync_->loading(); }

void DeviceSession::offerModel(uint64_t job, const std::shared_ptr<device::DeviceSettings>& model, int modelType) {
  // Newer work is queued: its own hand-over will come; this copy lacks the window's latest changes.
  if (job != lastQueued_ || quitting_.load()) return;
  emit modelReady(model, modelType);
}

bool DeviceSession::ask(std::function<bool()> question) {
  auto promise = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = promise->get_future();
  QMetaObject::invokeMethod(
      this, [this, promise, question = std::move(question)] { promise->set_value(!quitting_.load() && question()); },
      Qt::QueuedConnection);
  while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    if (quitting_.load()) return false;
  return answer.get();
}

void DeviceSession::onWindowThread(std::function<void()> work) {
  (void)ask([work = std::move(work)] {
    work();
    return true;
  });
}

bool DeviceSession::settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!worker_->busy() && !loadQueued_) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      if (!worker_->busy() && !loadQueued_) return true;
    }
    QThread::msleep(2);
  }
  return false;
}

bool DeviceSession::finish(int ms) { return worker_->finish(ms); }

}  // namespace qkal::app
