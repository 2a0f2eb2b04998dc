#pragma once
// The firmware upgrade dialog: the pop-up frame with the title "Upgrade Firmware", one line of
// text and a progress bar. Its work (the programming run) runs on a thread of the dialog's from
// the moment the dialog shows; the dialog cannot be closed while it runs (Escape, Enter, the
// close button, the window manager and a reject() from the owner do nothing). When the work
// ends the dialog shows the result in the same frame: "Upgrade finish." with OK, or "Upgrade
// error." with "Support" (only when a support page is configured) and "Close". A run that could
// not start (the device went away, the image was refused before the first transfer) closes the
// dialog at once, without a message of its own.
//
//   UpgradeDialog dlg(strings, window);
//   dlg.setWork([&](const UpgradeDialog::Progress& progress) { return runUpgrade(progress); });
//   dlg.setSupportAvailable(!url.empty());
//   dlg.exec();
//   if (dlg.supportChosen()) QDesktopServices::openUrl(url);
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <thread>

#include "settings/Strings.h"
#include "ui/SkinPopup.h"

namespace qkal::ui {

struct UpgradeOutcome {
  enum class Result { Finished, Failed, NotStarted };
  Result result = Result::NotStarted;
  QString detail;  // what went wrong (Failed, NotStarted); not shown by the dialog itself
};

class UpgradeDialog : public SkinPopup {
  Q_OBJECT
 public:
  static constexpr int kWidth = 560;
  // Progress of the work in percent, 0..100; may be called from any thread.
  using Progress = std::function<void(int percent)>;
  using Work = std::function<UpgradeOutcome(const Progress& progress)>;

  explicit UpgradeDialog(const settings::StringTable& strings = settings::defaultStrings(), QWidget* owner = nullptr);
  // Waits for a work that still runs (a programming run is never cut off by closing a window).
  ~UpgradeDialog() override;

  // Before exec(): the work, and whether the error offers "Support".
  void setWork(Work work) { work_ = std::move(work); }
  void setSupportAvailable(bool available) { supportAvailable_ = available; }

  // ---- state (window thread) ----
  bool working() const { return working_; }
  bool ended() const { return ended_; }
  int progress() const { return progress_; }
  const QString& line() const { return line_; }
  const UpgradeOutcome& outcome() const { return outcome_; }
  // The error was closed with "Support".
  bool supportChosen() const { return supportChosen_; }

  // Does nothing while the work runs.
  void done(int result) override;

  QSize formSize() const override;
  QRectF lineRect() const;
  QRectF barRect() const;

 protected:
  double contentHeight() const override;
  void prepareToShow() override;
  void keepResults() override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintContent(QPainter& painter) override;

 private:
  void start();
  void onProgress(int percent);
  void onOutcome(UpgradeOutcome outcome);
  // Lays the form out again for the result's buttons.
  void showResult(const QString& line);

  Work work_;
  bool supportAvailable_ = false;
  std::thread thread_;
  bool started_ = false;
  bool working_ = false;
  bool ended_ = false;
  bool supportChosen_ = false;
  int buttons_ = 0;
  int progress_ = 0;
  QString line_;
  UpgradeOutcome outcome_;
};

}  // namespace qkal::ui
