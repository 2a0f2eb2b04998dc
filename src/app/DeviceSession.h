#pragma once
// The device session: the two copies of the model and the one worker queue between them.
//
// The window thread owns the model the window shows (`view()`), changes it first for every user
// action and never touches the mouse. Every device operation runs, in the order the window
// queued it, on one device worker over a second copy (`sync()`); when the worker runs dry it
// posts that copy back, and the session offers it (modelReady) unless newer work is queued,
// which will post again.
#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "device/DeviceLink.h"
#include "device/DeviceSettings.h"
#include "device/SettingsSync.h"

namespace qkal::app {

class DeviceWorker;

class DeviceSession : public QObject {
  Q_OBJECT
 public:
  using Op = std::function<device::SyncResult(device::SettingsSync&)>;

  // `quitting` is read from the worker too: questions asked from there give up when it is set.
  DeviceSession(device::DeviceLink& link, const std::atomic<bool>& quitting, QObject* parent = nullptr);
  ~DeviceSession() override;  // lets the worker finish its kept jobs

  // The window's model (window thread); the window changes it through the functions over
  // DeviceSettings, never through a device operation.
  device::DeviceSettings& view() { return view_; }
  const device::DeviceSettings& view() const { return view_; }
  // The worker's model and its device operations (worker thread, or while the worker is idle).
  device::SettingsSync& sync() { return *sync_; }
  const device::SettingsSync& sync() const { return *sync_; }

  // Queues a device operation; a failure is reported (failed) under `what` unless it is empty.
  // A job with keepOnQuit false (a load) is dropped by the quit path when it has not started.
  void enqueue(QString what, Op op, bool keepOnQuit = true);
  // Queues a job of its own (it reports its outcome itself); it hands its model back like any.
  void post(std::function<void()> job);
  // Queues a load of `preferred` (empty: the first listed) unless one is queued or running;
  // `evenIfLoading` queues it after that one.
  void startLoad(const std::string& preferred, bool evenIfLoading = false);
  // A load is queued or running.
  bool loading() const;

  // From the worker: asks `question` on the window thread and waits for the answer; "no" when
  // the program quits meanwhile.
  bool ask(std::function<bool()> question);
  // From the worker: runs `work` on the window thread and waits for it.
  void onWindowThread(std::function<void()> work);

  // Waits up to `ms` (running the window thread's events) until the worker is idle and its
  // model has been offered.
  bool settle(int ms);
  // No more jobs; the kept ones run. False when the worker did not end within `ms`.
  bool finish(int ms);

 signals:
  // The worker ran dry with the newest work done: its copy of the model, and the model type of
  // the loaded mouse.
  void modelReady(const std::shared_ptr<device::DeviceSettings>& model, int modelType);
  // A queued operation named `what` failed.
  void failed(const QString& what, const device::SyncResult& result);
  // A load was queued (started true) or has ended (false).
  void loadStateChanged(bool started);

 private:
  void offerModel(uint64_t job, const std::shared_ptr<device::DeviceSettings>& model, int modelType);

  const std::atomic<bool>& quitting_;
  device::DeviceSettings view_;
  device::DeviceSettings work_;
  std::unique_ptr<device::SettingsSync> sync_;
  std::unique_ptr<DeviceWorker> worker_;
  uint64_t lastQueued_ = 0;
  bool loadQueued_ = false;
};

}  // namespace qkal::app
