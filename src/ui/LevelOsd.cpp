#include "ui/LevelOsd.h"

#include <QtCore/QStringList>

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>

#include <algorithm>

#include "device/Models.h"
#include "ui/Text.h"
#include "ui/skin/ArtCatalog.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinPaths.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

constexpr int Size = 400;
constexpr QRectF Card(24, 104, 352, 212);
constexpr int BarX = 106, BarWidth = 120, BarHeight = 10, ValueX = 231;
constexpr int BarXRowY = 178, BarYRowY = 206;

}  // namespace

LevelOsd::LevelOsd(const settings::StringTable& strings, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus),
      strings_(strings) {
  setObjectName(QStringLiteral("LevelOsd"));
  setFixedSize(Size, Size);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_ = new QTimer(this);
  timer_->setInterval(60);
  connect(timer_, &QTimer::timeout, this, [this] {
    const bool painted = step();
    timer_->setInterval(painted ? 20 : 60);
  });
  timer_->start();
}

LevelOsd::~LevelOsd() = default;

void LevelOsd::setRunning(bool running) {
  if (running) {
    timer_->start();
  } else {
    timer_->stop();
  }
}

void LevelOsd::showChange(Changes changes, const Shown& values) {
  shown_ = values;
  changes_ |= changes;
  countdown_ = kDisplaySteps;
  repaintPending_ = true;
}

bool LevelOsd::step() {
  const bool pending = repaintPending_;
  if (pending && (countdown_ > 0 || fade_ >= 1)) {
    setWindowOpacity(fade_ / 255.0);
    update();
  }
  repaintPending_ = false;
  if (countdown_ > 0) {
    fade_ = std::min(255, fade_ + kFadeStep);
    --countdown_;
    repaintPending_ = true;
    if (!isVisible()) {
      placeOnScreen();
      show();
    }
  } else if (fade_ > 0) {
    fade_ = std::max(0, fade_ - kFadeStep);
    repaintPending_ = true;
  } else if (isVisible()) {
    hide();
    changes_ = {};
  }
  return pending;
}

void LevelOsd::placeOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  move(area.center().x() - Size / 2, area.bottom() - Size - 40);
}

QImage LevelOsd::render() const {
  QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintContent(painter);
  return image;
}

void LevelOsd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  paintContent(painter);
}

void LevelOsd::paintContent(QPainter& painter) const {
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  // The card: a piece of the panel picture in a rounded frame with a soft shadow.
  QPainterPath card;
  addRoundedRectPath(card, Card.x(), Card.y(), Card.width(), Card.height(), 14);
  for (int i = 6; i >= 1; --i) {
    painter.setPen(QPen(QColor(0, 0, 0, 14), i * 2));
    painter.drawPath(card);
  }
  painter.save();
  painter.setClipPath(card);
  const QImage background = skinImage(art::PanelOverlay);
  if (background.isNull()) {
    painter.fillPath(card, QColor(0x20, 0x23, 0x27));
  } else {
    // The stage card of the panel picture, under the floor light.
    painter.fillPath(card, QColor(0x15, 0x17, 0x1a));
    painter.drawImage(Card, background, QRectF(140, 220, Card.width(), Card.height()));
  }
  painter.restore();
  painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(card);
  painter.setPen(QPen(colours::argb(colours::LevelBar), 2));
  painter.drawLine(QPointF(Card.left() + 18, Card.top() + 1), QPointF(Card.left() + 120, Card.top() + 1));

  const QRectF head(Card.left() + 18, Card.top() + 14, 150, 40);
  if (changes_.testFlag(Change::Level) || !changes_) {
    painter.setFont(uiFonts()[9]);
    painter.setPen(colours::argb(colours::LightText));
    painter.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lv.%1").arg(shown_.level + 1));
    const int maxStep = std::max(1, shown_.maxDpiStep);
    const std::pair<const char*, int> bars[] = {{"X", shown_.x}, {"Y", shown_.y}};
    int rowY = BarXRowY;
    for (const auto& [name, value] : bars) {
      painter.setFont(uiFonts()[16]);
      painter.setPen(colours::argb(colours::MissingNormal));
      painter.drawText(QRectF(BarX - 30, rowY - 8, 22, 26), Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromLatin1(name));
      const QRectF bar(BarX, rowY, BarWidth, BarHeight);
      painter.fillRect(bar, QColor(0x08, 0x09, 0x0a));
      const double f = std::clamp(static_cast<double>(value) / maxStep, 0.0, 1.0);
      painter.fillRect(QRectF(bar.x(), bar.y(), bar.width() * f, bar.height()), colours::argb(colours::LevelBar));
      painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(bar);
      painter.setFont(uiFonts()[9]);
      painter.setPen(colours::argb(colours::LightText));
      painter.drawText(QRectF(ValueX + 6, rowY - 8, 100, 26), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(value * device::kDpiPerStep));
      rowY = BarYRowY;
    }
    // The angle-snapping state the mouse reported with the change.
    if (shown_.angleSnapping >= 0) {
      painter.setFont(uiFonts()[16]);
      painter.setPen(colours::argb(colours::MissingNormal));
      painter.drawText(QRectF(Card.left() + 18, Card.bottom() - 34, Card.width() - 36, 24),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       localText(strings_, TextId::AngleSnapping) +
                           (shown_.angleSnapping ? QStringLiteral(": ON") : QStringLiteral(": OFF")));
    }
  }
  if (changes_.testFlag(Change::Profile)) {
    const int p = std::clamp(shown_.profile, 0, 4);
    const QRectF tab(Card.right() - 18 - 120, Card.top() + 16, 120, 36);
    const QImage picture = skinImage(art::ProfileTabCurrent1 + p);
    if (picture.isNull()) {
      painter.fillRect(tab, colours::argb(colours::MissingSelected));
    } else {
      painter.drawImage(tab, picture);
    }
    painter.setFont(uiFonts()[16]);
    painter.setPen(colours::argb(colours::LightText));
    painter.drawText(tab.adjusted(30, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(shown_.profileName, Qt::ElideRight, 84));
  }
  if (changes_.testFlag(Change::Hint)) {
    painter.setFont(uiFonts()[4]);
    painter.setPen(QColor(0x9E, 0xF6, 0xF6));
    painter.drawText(QRectF(Card.center().x() - 110, BarYRowY + 24, 220, 61), Qt::AlignCenter | Qt::TextWordWrap,
                     localText(strings_, TextId::AdjustDpiHint));
  }
}

LevelOsdText levelOsdText(LevelOsd::Changes changes, const LevelOsd::Shown& shown,
                          const settings::StringTable& strings) {
  LevelOsdText text;
  QStringList summary, body;
  if (changes.testFlag(LevelOsd::Change::Level) || !changes) {
    summary << QStringLiteral("Lv.%1").arg(shown.level + 1);
    body << QStringLiteral("X %1   Y %2").arg(shown.x * device::kDpiPerStep).arg(shown.y * device::kDpiPerStep);
    if (shown.angleSnapping >= 0)
      body << localText(strings, TextId::AngleSnapping) +
                  (shown.angleSnapping ? QStringLiteral(": ON") : QStringLiteral(": OFF"));
  }
  if (changes.testFlag(LevelOsd::Change::Profile)) summary << shown.profileName;
  if (changes.testFlag(LevelOsd::Change::Hint)) body << localText(strings, TextId::AdjustDpiHint).trimmed();
  text.summary = summary.join(QStringLiteral("  "));
  text.body = body.join(QLatin1Char('\n'));
  return text;
}

}  // namespace qkal::ui
