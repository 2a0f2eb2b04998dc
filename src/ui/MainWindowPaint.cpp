// Painting of the main window: fixed art, mouse picture, profile tabs, level column, button list,
// slider rows, version line, "No device !!", notice and progress.
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

#include "ui/MainLayout.h"
#include "ui/MainWindow.h"
#include "ui/Text.h"
#include "ui/skin/ArtCatalog.h"
#include "ui/skin/MouseArt.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinPaths.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

const QColor Cyan(0x9E, 0xF6, 0xF6);
const QColor Red(0xFE, 0x21, 0x21);

void drawPicture(QPainter& painter, int number, const QRectF& box) {
  if (!drawSkinPicture(painter, box, number)) painter.fillRect(box, colours::argb(colours::MissingNormal));
}

void drawShadowed(QPainter& painter, const QRectF& box, int flags, const QString& text, QColor colour, qreal shift) {
  painter.setPen(colours::argb(colours::Black));
  painter.drawText(box.translated(shift, shift), flags, text);
  painter.setPen(colour);
  painter.drawText(box, flags, text);
}

}  // namespace

void MainWindow::paintBackground(QPainter& painter) {
  if (!connected()) {
    SkinWindow::paintBackground(painter);
    // A load usually ends moments after the first frame: the picture it needs is made on a
    // worker thread once this frame is out, instead of on this thread when the mouse arrives.
    if (!connectedArtPrefetched_) {
      connectedArtPrefetched_ = true;
      QTimer::singleShot(0, this, [] { prefetchLayeredPicture(art::MainBackground, art::PanelOverlay); });
    }
    return;
  }
  // With a mouse the panels always lie over the background: one picture of both stays decoded
  // instead of two, and the plain background is let go until the mouse goes. The logo and the
  // title strip, drawn next, lie outside the panels.
  const SkinPicture background = skinLayeredPicture(art::MainBackground, art::PanelOverlay);
  if (background.isNull()) {
    SkinWindow::paintBackground(painter);
    (void)drawSkinPicture(painter, rect(), art::PanelOverlay);
    return;
  }
  painter.drawImage(QPointF(background.offset), background.image);
  releaseSkinPicture(art::MainBackground);
}

void MainWindow::paintFixedArt(QPainter& painter) {
  const auto drawAt = [&painter](QPointF at, int number) {
    const SkinPicture picture = skinPicture(number);
    if (!picture.image.isNull()) painter.drawImage(at + QPointF(picture.offset), picture.image);
  };
  drawAt(QPointF(70, 25), art::Logo);
  drawAt(QPointF(200, 72), art::TitleStrip);
  if (!connected()) return;
  paintLevelColumn(painter);
  paintPicturePanel(painter);
  paintProfileTabs(painter);
  paintButtonList(painter);
}

void MainWindow::paintPicturePanel(QPainter& painter) {
  const MouseModelArt& art = mouseModelArt(mouseModelFor(model_->protocolRevision));
  // While a button is being edited the mouse is dimmed and that button lit.
  const int lit = editedButton_ >= 0 ? editedButton_ : hoverButton_;
  drawPicture(painter, editedButton_ >= 0 ? art.pictureDimmed : art.picture, pictureRect_);
  if (lit >= 0 && lit < static_cast<int>(art.buttons.size())) {
    (void)drawSkinPicture(painter, pictureRect_, art.buttons[static_cast<size_t>(lit)].overlay);
  }

  // Under the mouse, while a button is pointed at: its name and function.
  painter.save();
  const QRectF caption(28, 518, 150, 20);
  painter.setFont(uiFonts()[16]);
  if (lit >= 0) {
    painter.setPen(Cyan);
    painter.drawText(
        caption, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(buttonName(lit), Qt::ElideRight, static_cast<int>(caption.width())));
    painter.setFont(uiFonts()[4]);
    painter.setPen(colours::argb(colours::LightText));
    const QString function = buttonFunctionText(lit).replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.drawText(caption.translated(0, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(function, Qt::ElideRight, static_cast<int>(caption.width())));
  }
  painter.restore();
}

void MainWindow::paintProfileTabs(QPainter& painter) {
  painter.save();
  const bool short9 = model_->protocolRevision == 0;
  for (int p = 0; p < std::min(model_->profileCount, 5); ++p) {
    const QRectF tab = profileTabRect(p);
    const bool current = p == model_->currentProfile;
    const bool lit = current || p == hoverTab_;
    drawPicture(painter, (lit ? art::ProfileTabCurrent1 : art::ProfileTab1) + p, tab);
    const device::ProfileSettings& profile = model_->profiles[static_cast<size_t>(p)];
    QString name = toQString(profile.name);
    if (name.isEmpty()) name = QStringLiteral("%1 %2").arg(text(TextId::Profile)).arg(p + 1);
    painter.setFont(uiFonts()[current ? 16 : 5]);
    painter.setPen(current ? colours::argb(colours::LightText) : QColor(0xC8, 0xCC, 0xD0));
    const QRectF label = tab.adjusted(30, 0, -22, 0);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, static_cast<int>(label.width())));
    // The profile's colour: a packed Short9 component (0..3) shows as c x 200 / 3; a Long64
    // component is already 0..255.
    auto shade = [short9](uint8_t c) { return short9 ? std::min(255, c * 200 / 3) : static_cast<int>(c); };
    const QColor swatch(shade(profile.colour.r), shade(profile.colour.g), shade(profile.colour.b));
    const QPointF centre(tab.right() - 13, tab.center().y());
    painter.setPen(QPen(QColor(0, 0, 0, 160), 1));
    painter.setBrush(swatch);
    painter.drawEllipse(centre, 5.5, 5.5);
    painter.setPen(QPen(QColor(255, 255, 255, 70), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 6.5, 6.5);
  }
  painter.restore();
}

void MainWindow::paintLevelColumn(QPainter& painter) {
  painter.save();
  painter.setFont(uiFonts()[9]);
  for (int level = 0; level < std::min(model_->levelCount, 4); ++level) {
    const QRectF plate = levelPlateRect(level);
    const bool current = level == model_->currentLevel;
    drawPicture(painter, current ? art::LevelPlateCurrent : art::LevelPlate, plate);
    painter.setPen(colours::argb(current ? colours::LightText : colours::MissingNormal));
    painter.drawText(QRectF(plate.x() + 4, plate.y() + 4, 76, plate.height() - 8), Qt::AlignCenter,
                     levelPlateText(level));
  }
  painter.restore();
}

void MainWindow::paintButtonList(QPainter& painter) {
  painter.save();
  // Card captions: the list's with the current profile, the command card's with the model.
  painter.setFont(uiFonts()[9]);
  painter.setPen(colours::argb(colours::LightText));
  painter.drawText(layout::ListCaption, Qt::AlignLeft | Qt::AlignVCenter, text(TextId::ButtonList));
  const device::ProfileSettings& profile =
      model_->profiles[static_cast<size_t>(std::clamp(model_->currentProfile, 0, 4))];
  QString profileName = toQString(profile.name);
  if (profileName.isEmpty()) {
    profileName = QStringLiteral("%1 %2").arg(text(TextId::Profile)).arg(model_->currentProfile + 1);
  }
  painter.setFont(uiFonts()[5]);
  painter.setPen(colours::argb(colours::MissingNormal));
  painter.drawText(layout::ListCaption.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, profileName);

  const MouseModelArt& art = mouseModelArt(mouseModelFor(model_->protocolRevision));
  painter.setFont(uiFonts()[9]);
  painter.setPen(colours::argb(colours::LightText));
  painter.drawText(layout::CommandCaption, Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("KORVEN %1").arg(QString::fromLatin1(art.name)));
  painter.setFont(uiFonts()[16]);
  painter.setPen(Cyan);
  painter.drawText(layout::CommandCaption.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                   text(TextId::ReportRate) + QStringLiteral("  ") + reportRateText());

  // The rows.
  const QRectF area = layout::ListRect;
  painter.setClipRect(area);
  const int count = uiButtonCount();
  const int lit = editedButton_ >= 0 ? editedButton_ : hoverButton_;
  for (int k = 0; k < count; ++k) {
    const QRectF row(area.left(), area.top() + k * kButtonRowHeight - listScroll_, area.width() - 10, kButtonRowHeight);
    if (row.bottom() < area.top() || row.top() > area.bottom()) continue;
    if (k == lit) {
      QLinearGradient glow(row.topLeft(), row.topRight());
      glow.setColorAt(0, QColor(0xFE, 0x21, 0x21, 150));
      glow.setColorAt(1, QColor(0xFE, 0x21, 0x21, 30));
      painter.fillRect(row.adjusted(2, 1, 0, -1), glow);
    } else if (k % 2 == 1) {
      painter.fillRect(row.adjusted(2, 0, 0, 0), QColor(255, 255, 255, 7));
    }
    painter.setPen(QPen(QColor(255, 255, 255, 16), 1));
    painter.drawLine(QPointF(row.left() + 8, row.bottom() - 0.5), QPointF(row.right() - 4, row.bottom() - 0.5));
    // Number badge.
    const QRectF badge(row.left() + 8, row.center().y() - 10, 26, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(k == lit ? Red : QColor(0x2a, 0x2e, 0x33));
    painter.drawRoundedRect(badge, 4, 4);
    painter.setFont(uiFonts()[12]);
    painter.setPen(k == lit ? QColor(Qt::white) : Cyan);
    painter.drawText(badge, Qt::AlignCenter, QString::number(k + 1));
    // Name and function.
    painter.setFont(uiFonts()[16]);
    painter.setPen(colours::argb(colours::LightText));
    painter.drawText(QRectF(row.left() + 44, row.top(), 120, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     buttonName(k));
    painter.setFont(uiFonts()[4]);
    painter.setPen(k == lit ? QColor(Qt::white) : Cyan);
    const QString function = buttonFunctionText(k).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QRectF functionBox(row.left() + 166, row.top(), row.width() - 172, row.height());
    painter.drawText(functionBox, Qt::AlignRight | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(function, Qt::ElideRight, static_cast<int>(functionBox.width())));
  }
  // Scroll indicator.
  const int total = count * kButtonRowHeight;
  if (total > area.height()) {
    const double span = area.height() - 8;
    const double thumb = std::max(24.0, span * area.height() / total);
    const double maxScroll = std::max(1.0, total - 319.0 - 3.0);
    const double y = area.top() + 4 + (span - thumb) * std::clamp(listScroll_ / maxScroll, 0.0, 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 20));
    painter.drawRoundedRect(QRectF(area.right() - 7, area.top() + 4, 4, span), 2, 2);
    painter.setBrush(QColor(0x20, 0xFF, 0xFF, 140));
    painter.drawRoundedRect(QRectF(area.right() - 7, y, 4, thumb), 2, 2);
  }
  painter.restore();
}

void MainWindow::paintContent(QPainter& painter) {
  painter.save();
  if (connected()) {
    for (size_t r = 0; r < rows_.size(); ++r) {
      const SliderRow& row = rows_[r];
      if (!row.visible || (row.page != mainpage::Every && row.page != currentPage())) continue;
      paintSliderRow(painter, row, static_cast<int>(r) == dragRow_);
    }
  } else if (!firstLoadPending_) {
    painter.setFont(uiFonts()[10]);
    drawShadowed(painter, layout::NoDeviceBox, Qt::AlignCenter, noDeviceText(), colours::argb(colours::LightText), 2);
  }
  paintVersionLine(painter);
  paintNoticeAndProgress(painter);
  painter.restore();
}

void MainWindow::paintVersionLine(QPainter& painter) {
  if (waitingForFace_) return;
  painter.setFont(uiFonts()[5]);
  drawShadowed(painter, layout::VersionBox, Qt::AlignLeft | Qt::AlignBottom, versionLine(), QColor(0xB8, 0xBC, 0xC2),
               1);
}

void MainWindow::paintNoticeAndProgress(QPainter& painter) {
  if (progress_ >= 0) {
    const QRectF bar = layout::ProgressRect;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 160));
    painter.drawRoundedRect(bar, 4, 4);
    QLinearGradient fill(bar.topLeft(), bar.topRight());
    fill.setColorAt(0, QColor(0x9E, 0x10, 0x10));
    fill.setColorAt(1, Red);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(bar.x(), bar.y(), bar.width() * std::clamp(progress_, 0.0, 1.0), bar.height()), 4,
                            4);
    painter.setFont(uiFonts()[16]);
    painter.setPen(colours::argb(colours::LightText));
    painter.drawText(bar.translated(0, -20).adjusted(0, 0, 0, 8), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("%1%").arg(static_cast<int>(std::clamp(progress_, 0.0, 1.0) * 100)));
  }
  if (!notice_.isEmpty()) {
    painter.setFont(uiFonts()[16]);
    const QRectF box = layout::NoticeRect;
    const double width = std::min(box.width(), painter.fontMetrics().horizontalAdvance(notice_) + 40.0);
    const QRectF pill(box.x(), box.y(), width, box.height());
    QPainterPath path;
    addRoundedRectPath(path, pill.x(), pill.y(), pill.width(), pill.height(), 8);
    painter.fillPath(path, QColor(0x30, 0x0c, 0x0c, 230));
    painter.setPen(QPen(Red, 1));
    painter.drawPath(path);
    painter.setPen(colours::argb(colours::LightText));
    painter.drawText(pill.adjusted(14, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(notice_, Qt::ElideRight, static_cast<int>(pill.width() - 28)));
  }
}

}  // namespace qkal::ui
