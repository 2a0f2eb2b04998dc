#include "ui/UpgradeDialog.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

#include <algorithm>

#include "ui/Text.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

constexpr double kLineHeight = 48;  // two lines of the pop-up font
constexpr double kBarGap = 10;
constexpr double kBarHeight = 14;
constexpr double kBelowBar = 16;
constexpr int kButtonRow = 60;  // the text buttons and the margin under them
constexpr int kMargin = 15;

// The string table's texts keep the "\r\n" of their line breaks.
QString shown(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

// A dialog window everywhere: an upgrade must not be closed by a click beside it (on Wayland the
// compositor places it).
UpgradeDialog::UpgradeDialog(const settings::StringTable& strings, QWidget* owner)
    : SkinPopup(strings, owner, Qt::Dialog) {
  setObjectName(QStringLiteral("UpgradeDialog"));
  line_ = shown(localText(strings_, TextId::UpgradeWorking));
}

UpgradeDialog::~UpgradeDialog() {
  if (thread_.joinable()) thread_.join();
}

QSize UpgradeDialog::formSize() const {
  return {kWidth, ContentTop + static_cast<int>(contentHeight()) + (buttons_ > 0 ? kButtonRow : kMargin)};
}

double UpgradeDialog::contentHeight() const { return kLineHeight + kBarGap + kBarHeight + kBelowBar; }

QRectF UpgradeDialog::lineRect() const { return QRectF(16, ContentTop, kWidth - 32, kLineHeight); }

QRectF UpgradeDialog::barRect() const {
  return QRectF(16, ContentTop + kLineHeight + kBarGap, kWidth - 32 - 50, kBarHeight);
}

void UpgradeDialog::prepareToShow() {
  setTitle(localText(strings_, TextId::UpgradeTitle));
  // A window of its own: the task bar and the window switcher name it too.
  setWindowTitle(localText(strings_, TextId::UpgradeTitle));
  SkinPopup::prepareToShow();
  // No close button while the work runs.
  if (!items().empty()) item(0).visible = !working_ && started_;
  if (!started_) start();
}

void UpgradeDialog::start() {
  started_ = true;
  working_ = true;
  if (!items().empty()) item(0).visible = false;
  Work work = work_ ? work_ : [](const Progress&) { return UpgradeOutcome{UpgradeOutcome::Result::NotStarted, {}}; };
  thread_ = std::thread([this, work = std::move(work)] {
    const Progress progress = [this](int percent) {
      QMetaObject::invokeMethod(
          this, [this, percent] { onProgress(percent); }, Qt::QueuedConnection);
    };
    UpgradeOutcome outcome = work(progress);
    QMetaObject::invokeMethod(
        this, [this, outcome = std::move(outcome)]() mutable { onOutcome(std::move(outcome)); }, Qt::QueuedConnection);
  });
}

void UpgradeDialog::onProgress(int percent) {
  if (!working_) return;
  const int value = std::clamp(percent, 0, 100);
  if (value == progress_) return;
  progress_ = value;
  update();
}

void UpgradeDialog::onOutcome(UpgradeOutcome outcome) {
  if (thread_.joinable()) thread_.join();
  working_ = false;
  ended_ = true;
  outcome_ = std::move(outcome);
  switch (outcome_.result) {
    case UpgradeOutcome::Result::NotStarted:
      SkinPopup::done(Rejected);
      return;
    case UpgradeOutcome::Result::Finished:
      progress_ = 100;
      addButton(localText(strings_, TextId::Ok));
      showResult(shown(localText(strings_, TextId::UpgradeFinished)));
      return;
    case UpgradeOutcome::Result::Failed:
      if (supportAvailable_)
        addButton(localText(strings_, TextId::UpgradeSupport), QStringLiteral("Open the support page in your browser"));
      addButton(localText(strings_, TextId::UpgradeClose));
      showResult(shown(localText(strings_, TextId::UpgradeError)));
      return;
  }
}

void UpgradeDialog::showResult(const QString& line) {
  line_ = line;
  buttons_ = outcome_.result == UpgradeOutcome::Result::Failed ? (supportAvailable_ ? 2 : 1) : 1;
  if (!isVisible()) return;
  // The same frame, laid out again with the result's buttons, where it stood.
  const QPoint at = pos();
  setTitle(localText(strings_, TextId::UpgradeTitle));
  SkinPopup::prepareToShow();
  move(at);
  update();
}

void UpgradeDialog::done(int result) {
  if (working_ || !started_) return;
  SkinPopup::done(result);
}

void UpgradeDialog::keepResults() {
  supportChosen_ = outcome_.result == UpgradeOutcome::Result::Failed && supportAvailable_ && clickedButton() == 1;
}

void UpgradeDialog::keyPressEvent(QKeyEvent* event) {
  if (working_) return;
  const int key = event->key();
  if (ended_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    // Enter takes OK, or "Close" after an error (never "Support").
    finish(outcome_.result == UpgradeOutcome::Result::Finished, buttons_);
    return;
  }
  SkinPopup::keyPressEvent(event);
}

void UpgradeDialog::paintContent(QPainter& painter) {
  SkinPopup::paintContent(painter);
  painter.save();
  painter.setFont(uiFonts()[16]);
  painter.setPen(colours::argb(colours::LightText));
  painter.drawText(lineRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, line_);
  const QRectF bar = barRect();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 160));
  painter.drawRoundedRect(bar, 4, 4);
  if (progress_ > 0) {
    QLinearGradient fill(bar.topLeft(), bar.topRight());
    fill.setColorAt(0, QColor(0x9E, 0x10, 0x10));
    fill.setColorAt(1, colours::argb(colours::LevelBar));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(bar.x(), bar.y(), bar.width() * progress_ / 100.0, bar.height()), 4, 4);
  }
  painter.setPen(colours::argb(colours::LightText));
  painter.drawText(QRectF(bar.right() + 6, bar.y() - 6, 44, bar.height() + 12), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1%").arg(progress_));
  painter.restore();
}

}  // namespace qkal::ui
