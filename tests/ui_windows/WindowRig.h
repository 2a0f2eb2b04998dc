#pragma once
// A simulated mouse, the device link, the model and its synchronisation in virtual time, and the
// main window showing that model. The test plays the controller: it connects the window's
// intents to the sync operations the way the program does.
#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/SettingsSync.h"
#include "sim/SimHidBackend.h"
#include "ui/MainWindow.h"

namespace qkal::ui::testing {

class WindowRig {
public:
    // `devices`: a device string of the simulator ("long64", "short9 firmware=30", ...); empty for
    // no mouse at all.
    explicit WindowRig(const std::string& devices, const settings::StringTable& strings = settings::defaultStrings())
        : backend_(devices.empty() ? std::make_unique<sim::SimHidBackend>(clock_) : sim::makeSimBackend(devices, clock_)),
          link_(*backend_, clock_),
          sync_(link_, settings_),
          window_(strings) {
        window_.setAppFolder(QDir(QStringLiteral(QKAL_RESOURCES)).absolutePath().toStdString());
        if (!devices.empty()) {
            const device::SyncResult r = sync_.RunLoader();
            EXPECT_TRUE(r.ok()) << device::describe(r);
            window_.setModelType(sync_.modelType());
        }
        window_.setModel(&settings_);
    }

    MainWindow& window() { return window_; }
    device::DeviceSettings& settings() { return settings_; }
    device::SettingsSync& sync() { return sync_; }
    sim::SimMouse& mouse(size_t i = 0) { return backend_->device(i); }
    std::vector<uint8_t> image() { return mouse().memory(); }

    // What the controller does with the level, profile and button intents (at once; the window
    // repaints afterwards).
    void wireToSync() {
        QObject::connect(&window_, &MainWindow::levelClicked, [this](int level) {
            results_.push_back(sync_.SelectLevel(level));
            window_.refresh();
        });
        QObject::connect(&window_, &MainWindow::profileClicked, [this](int profile) {
            results_.push_back(sync_.SelectProfile(profile));
            window_.refresh();
        });
        QObject::connect(&window_, &MainWindow::buttonAssigned,
                         [this](int profile, int uiButton, device::ButtonRecord record) {
                             const int button = settings_.buttonMap[static_cast<size_t>(uiButton)];
                             results_.push_back(sync_.AssignButton(profile, button, record));
                             window_.refresh();
                         });
    }
    const std::vector<device::SyncResult>& results() const { return results_; }

private:
    platform::VirtualClock clock_;
    std::unique_ptr<sim::SimHidBackend> backend_;
    device::DeviceLink link_;
    device::DeviceSettings settings_;
    device::SettingsSync sync_;
    MainWindow window_;
    std::vector<device::SyncResult> results_;
};

// Bytes that differ between two memory images: address -> new value.
inline std::map<uint32_t, uint8_t> changed(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    std::map<uint32_t, uint8_t> d;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i] != after[i]) d[static_cast<uint32_t>(i)] = after[i];
    }
    return d;
}

// Runs `action` on the next modal window of the given object name once it is shown (the test's
// stand-in for the user), while the code under test sits in the modal loop. When no such window
// shows within about a second, the test fails and the modal window that did open (if any) is
// closed, so that the code under test returns instead of waiting for a user forever.
inline void whenShown(const QString& objectName, std::function<void(QWidget*)> action, int attempts = 200) {
    QTimer::singleShot(5, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == objectName && w->isVisible()) {
                action(w);
                return;
            }
        }
        if (attempts > 0) return whenShown(objectName, action, attempts - 1);
        QWidget* modal = QApplication::activeModalWidget();
        ADD_FAILURE() << "no window named " << objectName.toStdString() << " showed"
                      << (modal ? "; closed the modal window " + modal->objectName().toStdString() : std::string());
        if (modal) modal->close();
    });
}

}  // namespace qkal::ui::testing
