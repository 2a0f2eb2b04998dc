// The firmware upgrade check of the window's loads, against simulated mice and boot loaders: the
// several-mice warning, the notice, the model question of a boot loader, a missing image, and the
// upgrade dialog's whole run.
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ControllerRig.h"
#include "firmware/IspChips.h"
#include "sim/SyntheticFirmware.h"
#include "ui/OptionPopup.h"
#include "ui/UpgradeDialog.h"

namespace qkal::app::testing {
namespace {

// The user's firmware folder ($XDG_DATA_HOME/qkal-config/firmware) is a temporary one, empty
// unless a test installs an image.
class UserDataHome {
 public:
  UserDataHome() : old_(qgetenv("XDG_DATA_HOME")), had_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
  }
  ~UserDataHome() {
    if (had_)
      qputenv("XDG_DATA_HOME", old_);
    else
      qunsetenv("XDG_DATA_HOME");
  }
  std::filesystem::path firmwareFolder() const {
    return std::filesystem::path(dir_.path().toStdString()) / "qkal-config" / "firmware";
  }
  void install(const std::string& name, const std::vector<uint8_t>& image) const {
    std::filesystem::create_directories(firmwareFolder());
    std::ofstream(firmwareFolder() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }

 private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool had_;
};

ui::OptionPopup* popupOf(QWidget* w) { return static_cast<ui::OptionPopup*>(w); }

// Answers every pop-up of a name that shows while it lives, and counts them (a pop-up shown
// more often than expected is answered too, so the test fails on the count instead of hanging).
class AnswerEach {
 public:
  AnswerEach(const QString& name, std::function<void(QWidget*)> action) {
    QObject::connect(&timer_, &QTimer::timeout, [this, name, action] {
      if (QWidget* w = shownWindow(name)) {
        ++count_;
        action(w);
      }
    });
    timer_.start(5);
  }
  int count() const { return count_; }

 private:
  QTimer timer_;
  int count_ = 0;
};

void clickButton(ui::SkinPopup* p, int button) {
  QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, p->buttonRect(button).center().toPoint());
}

// The text buttons' labels of a pop-up (item 0 is its close button).
QStringList buttonLabels(ui::SkinPopup* p) {
  QStringList labels;
  for (size_t i = 1; i < p->items().size() && !p->buttonRect(static_cast<int>(i)).isEmpty(); ++i)
    labels << p->items()[i].text;
  return labels;
}

// Confirms the notice with OK.
void confirmNotice(int* shown = nullptr) {
  whenShown(QStringLiteral("UpgradeNotice"), [shown](QWidget* w) {
    if (shown) ++*shown;
    EXPECT_TRUE(popupOf(w)->message().startsWith(QStringLiteral("New firmware available, need to upgrade now.")));
    clickButton(popupOf(w), 1);
  });
}

TEST(UpgradeFlow, SeveralMiceAreWarnedOncePerLoadAndNothingIsUpgraded) {
  UserDataHome home;
  AnswerEach warnings(QStringLiteral("UpgradeWarning"), [](QWidget* w) {
    EXPECT_EQ(buttonLabels(popupOf(w)), QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(popupOf(w)->message().contains(QStringLiteral("Don't plugin more than one mouse")));
    clickButton(popupOf(w), 1);
  });
  AnswerEach notices(QStringLiteral("UpgradeNotice"), [](QWidget* w) { clickButton(popupOf(w), 1); });
  ControllerRig rig("short9:firmware=30;long64");
  ASSERT_TRUE(waitUntil([&] { return !rig.model().currentDevicePath.empty() && rig.controller().settle(50); }));
  EXPECT_EQ(warnings.count(), 1);
  EXPECT_EQ(notices.count(), 0);
  // Nothing was programmed: both mice are listed, the old firmware is still there.
  const auto records = rig.link().records(rig.link().devicePaths());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].firmwareVersion == 30 || records[1].firmwareVersion == 30);

  // The next load warns again.
  const uint64_t loads = rig.loads();
  rig.controller().reloadFromOtherProgram();
  EXPECT_TRUE(waitUntil([&] { return rig.loads() > loads && rig.controller().settle(50); }));
  EXPECT_EQ(warnings.count(), 2);
  EXPECT_FALSE(rig.model().currentDevicePath.empty());
}

TEST(UpgradeFlow, WithoutAnInstalledImageTheUserIsToldWhatToInstallAndTheMouseLoadsAsItIs) {
  UserDataHome home;
  int notices = 0;
  confirmNotice(&notices);
  QString told;
  whenShown(QStringLiteral("UpgradeMissingImage"), [&told](QWidget* w) {
    told = popupOf(w)->message();
    clickButton(popupOf(w), 1);
  });
  ControllerRig rig("short9:firmware=30");
  ASSERT_TRUE(waitUntil([&] { return !rig.model().currentDevicePath.empty() && rig.controller().settle(50); }));
  EXPECT_EQ(notices, 1);
  // Variant 1 of a Q-KAL10: model 1, whose file firmware.ini names; the user's folder first.
  EXPECT_TRUE(told.contains(QStringLiteral("\"q-kal10wh.bin\""))) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromStdString(home.firmwareFolder().string()))) << told.toStdString();
  EXPECT_EQ(rig.model().firmwareVersion, 30);
}

TEST(UpgradeFlow, ABootLoaderIsAskedForItsModelUntilOneIsPicked) {
  UserDataHome home;
  confirmNotice();
  int asked = 0;
  std::function<void(QWidget*)> answer;
  answer = [&](QWidget* w) {
    ++asked;
    EXPECT_EQ(buttonLabels(popupOf(w)), (QStringList{QStringLiteral("Q-KAL20WH"), QStringLiteral("Q-KAL21WH")}));
    if (asked == 1) {
      whenShown(QStringLiteral("UpgradeModelQuestion"), answer);
      QTest::keyClick(w, Qt::Key_Escape);  // closed otherwise: asked again
      return;
    }
    clickButton(popupOf(w), 2);
  };
  whenShown(QStringLiteral("UpgradeModelQuestion"), answer);
  QString told;
  whenShown(QStringLiteral("UpgradeMissingImage"), [&told](QWidget* w) {
    told = popupOf(w)->message();
    clickButton(popupOf(w), 1);
  });
  ControllerRig rig("isp7b00");
  EXPECT_TRUE(waitUntil([&] { return !told.isEmpty() && rig.controller().settle(50); }));
  EXPECT_EQ(asked, 2);
  // The second button is the Q-KAL21WH: model 4.
  EXPECT_TRUE(told.contains(QStringLiteral("Q-KAL21WH"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("\"q-kal21wh.bin\""))) << told.toStdString();
  EXPECT_TRUE(rig.model().currentDevicePath.empty());
}

// A mouse that shows up in programming mode while none is loaded is loaded about 2.1 s later
// (the programming device needs time to settle), and that load asks for its model.
TEST(UpgradeFlow, ABootLoaderThatArrivesIsLoadedAfterItSettles) {
  UserDataHome home;
  ControllerRig rig("");
  ASSERT_TRUE(waitUntil([&] { return rig.loads() >= 1 && rig.controller().settle(50); }));
  QElapsedTimer since;
  qint64 noticed = -1;
  whenShown(
      QStringLiteral("UpgradeNotice"),
      [&](QWidget* w) {
        noticed = since.elapsed();
        popupOf(w)->reject();
      },
      1000);
  AnswerEach question(QStringLiteral("UpgradeModelQuestion"), [](QWidget* w) { clickButton(popupOf(w), 1); });
  AnswerEach missing(QStringLiteral("UpgradeMissingImage"), [](QWidget* w) { clickButton(popupOf(w), 1); });
  since.start();
  rig.backend().add(sim::defaultSetup(sim::SimKind::Isp7B00));
  EXPECT_TRUE(waitUntil([&] { return missing.count() == 1; }, 6000));
  EXPECT_GE(noticed, 2000);
  EXPECT_LT(noticed, 4000);
  EXPECT_EQ(question.count(), 1);
}

// The whole flow over a simulated mouse with old firmware and a synthetic image of its model in
// the user's folder: notice, dialog with progress, "Upgrade finish.", and the mouse loads with
// the image's version.
TEST(UpgradeFlow, AnOldMouseIsUpgradedAndLoadsWithTheNewFirmware) {
  UserDataHome home;
  home.install("q-kal10wh.bin", sim::makeSyntheticImage(sim::SimKind::Isp7500));  // version 1.41
  confirmNotice();
  int lastProgress = -1;
  bool finished = false;
  whenShown(QStringLiteral("UpgradeDialog"), [&](QWidget* w) {
    auto* d = static_cast<ui::UpgradeDialog*>(w);
    EXPECT_TRUE(waitUntil([d] { return d->ended(); }, 10000));
    lastProgress = d->progress();
    finished = d->outcome().result == ui::UpgradeOutcome::Result::Finished;
    EXPECT_EQ(d->line(), QStringLiteral("Upgrade finish.")) << d->outcome().detail.toStdString();
    clickButton(d, 1);
  });
  // The mouse that left for its boot loader is not counted beside the one that came back.
  AnswerEach warnings(QStringLiteral("UpgradeWarning"), [](QWidget* w) { clickButton(popupOf(w), 1); });
  ControllerRig rig("short9:firmware=30");
  ASSERT_TRUE(waitUntil([&] { return !rig.model().currentDevicePath.empty() && rig.controller().settle(50); }, 10000));
  EXPECT_EQ(warnings.count(), 0);
  EXPECT_TRUE(finished);
  EXPECT_EQ(lastProgress, 100);
  EXPECT_EQ(rig.model().firmwareVersion, 41);
  EXPECT_EQ(rig.link().devicePaths().size(), 1u);
}

// A synthetic image installed for a mouse that presents itself as real hardware is refused
// before the upgrade dialog opens: the reason is told, the mouse is never switched to its boot
// loader, and it loads with the firmware it has.
TEST(UpgradeFlow, ASyntheticImageIsRefusedForAMouseThatIsNotSimulated) {
  UserDataHome home;
  home.install("q-kal10wh.bin", sim::makeSyntheticImage(sim::SimKind::Isp7500));
  // Notices and dialogs are answered as often as they show, so that a flow that goes round again
  // fails on the counts instead of waiting for a user.
  AnswerEach notices(QStringLiteral("UpgradeNotice"), [](QWidget* w) { clickButton(popupOf(w), 1); });
  QString told;
  whenShown(QStringLiteral("UpgradeImageRefused"), [&told](QWidget* w) {
    told = popupOf(w)->message();
    clickButton(popupOf(w), 1);
  });
  // A dialog that opens all the same is let finish (a run that does not start closes it itself).
  AnswerEach dialogs(QStringLiteral("UpgradeDialog"), [](QWidget* w) {
    QPointer<ui::UpgradeDialog> d = static_cast<ui::UpgradeDialog*>(w);
    waitUntil([d] { return !d || d->ended(); }, 10000);
    if (d && d->isVisible()) clickButton(d, 1);
  });
  ControllerRig rig("short9:firmware=30", {}, {}, ControllerRig::Backend::PresentedAsReal);
  EXPECT_TRUE(waitUntil([&] { return !rig.model().currentDevicePath.empty() && rig.controller().settle(50); }));
  EXPECT_TRUE(told.contains(QStringLiteral("is a synthetic test image, not firmware"))) << told.toStdString();
  EXPECT_EQ(notices.count(), 1);
  EXPECT_EQ(dialogs.count(), 0);
  EXPECT_FALSE(rig.mouse(0).inProgrammingMode());
  EXPECT_EQ(rig.model().firmwareVersion, 30);
}

// A run that cannot start (here the mouse refuses the request to enter programming mode) did not
// upgrade anything: the load goes on with the mouse as it is instead of checking again, which
// would show the notice and the dialog once per round of the load.
TEST(UpgradeFlow, ARunThatCannotStartLoadsTheMouseAsItIs) {
  UserDataHome home;
  home.install("q-kal10wh.bin", sim::makeSyntheticImage(sim::SimKind::Isp7500));
  AnswerEach notices(QStringLiteral("UpgradeNotice"), [](QWidget* w) { clickButton(popupOf(w), 1); });
  // The dialog of a run that does not start closes itself; one left open is closed here.
  AnswerEach dialogs(QStringLiteral("UpgradeDialog"), [](QWidget* w) {
    QPointer<ui::UpgradeDialog> d = static_cast<ui::UpgradeDialog*>(w);
    waitUntil([d] { return !d || d->ended(); }, 10000);
    if (d && d->isVisible()) clickButton(d, 1);
  });
  // Counts the requests to enter programming mode (sent on the device thread) and refuses them.
  auto attempts = std::make_shared<std::atomic<int>>(0);
  const auto refuseEnterIsp = [attempts](device::testing::HookedBackend& b) {
    b.failSet = [attempts](std::span<const uint8_t> report) {
      const bool enter = std::search(report.begin(), report.end(), firmware::kEnterIspBytes.begin(),
                                     firmware::kEnterIspBytes.end()) != report.end();
      if (enter) ++*attempts;
      return enter;
    };
  };
  ControllerRig rig("short9:firmware=30", {}, {}, ControllerRig::Backend::Hooked, refuseEnterIsp);
  EXPECT_TRUE(waitUntil([&] { return !rig.model().currentDevicePath.empty() && rig.controller().settle(50); }));
  EXPECT_EQ(attempts->load(), 1);
  EXPECT_FALSE(rig.mouse(0).inProgrammingMode());
  EXPECT_EQ(rig.model().firmwareVersion, 30);
}

}  // namespace
}  // namespace qkal::app::testing
