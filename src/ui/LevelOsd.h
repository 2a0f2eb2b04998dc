#pragma once
// The on-screen display of the sensitivity level and the profile: a borderless, click-through,
// always-on-top window that fades in when the controller reports a change and fades out by itself.
//
// The fade runs as a small state machine stepped every 20 ms (60 ms while idle) by a timer on the
// window's own thread, so the painting stays on that thread.
#include <QtCore/QFlags>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include "settings/Strings.h"

class QTimer;

namespace qkal::ui {

class LevelOsd : public QWidget {
  Q_OBJECT
 public:
  // What a display shows: the level with its X and Y, the profile tab, and the hint that the
  // wheel now changes the sensitivity.
  enum class Change { Level = 0x1, Profile = 0x2, Hint = 0x4 };
  Q_DECLARE_FLAGS(Changes, Change)
  static constexpr int kDisplaySteps = 80;  // 20 ms steps at full or rising opacity
  static constexpr int kFadeStep = 25;

  struct Shown {
    int level = 0;  // 0-based
    int x = 0;      // sensitivity steps
    int y = 0;
    int maxDpiStep = 1;
    int profile = 0;  // 0-based
    QString profileName;
    int angleSnapping = -1;  // as the mouse reported it: 1 on, 0 off, -1 not known (not shown)
  };

  explicit LevelOsd(const settings::StringTable& strings = settings::defaultStrings(), QWidget* parent = nullptr);
  ~LevelOsd() override;

  // Starts (or restarts) a display of what changed: sets the countdown to 80 steps. A change
  // while the window fades out fades it back in without hiding it.
  void showChange(Changes changes, const Shown& values);

  // One step of the display: returns true when it asked for a repaint.
  bool step();
  // Runs the steps with the timer (on by default); tests step by hand.
  void setRunning(bool running);

  int countdown() const { return countdown_; }
  int fade() const { return fade_; }
  Changes changes() const { return changes_; }
  const Shown& shown() const { return shown_; }
  // The picture as it is shown at full opacity, for tests and screenshots.
  QImage render() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintContent(QPainter& painter) const;
  void placeOnScreen();

  const settings::StringTable& strings_;
  QTimer* timer_ = nullptr;
  int countdown_ = 0;
  int fade_ = 0;
  Changes changes_;
  bool repaintPending_ = false;
  Shown shown_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LevelOsd::Changes)

// The display as text, for a desktop notification where the window cannot be placed (Wayland):
// `summary` names the level and the profile that changed, `body` holds the sensitivity, the
// angle snapping and the hint as the window would show them.
struct LevelOsdText {
  QString summary;
  QString body;
};
LevelOsdText levelOsdText(LevelOsd::Changes changes, const LevelOsd::Shown& shown,
                          const settings::StringTable& strings = settings::defaultStrings());

}  // namespace qkal::ui
