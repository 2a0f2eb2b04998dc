#include "ui/EntryDialog.h"

#include <QtCore/QTimer>
#include <QtGui/QIntValidator>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include "ui/Text.h"
#include "ui/skin/FirstPressGuard.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/SkinDialog.h"
#include "ui/skin/SkinPaths.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

constexpr int Width = 440;
constexpr int Margin = 24;
constexpr int kMeasureTenths = 100;  // the lift measurement runs ten seconds

// The native controls in the skin's colours.
const char* const kStyle =
    "QLabel { color: #e8eaed; background: transparent; }"
    "QLineEdit, QComboBox { color: #f4f4f4; background: #111315; border: 1px solid #4a4f56;"
    "  border-radius: 5px; padding: 4px 8px; selection-background-color: #c81c1c; }"
    "QLineEdit:focus, QComboBox:focus { border: 1px solid #fe2121; }"
    "QComboBox QAbstractItemView { color: #f4f4f4; background: #1b1e21; selection-background-color: #c81c1c; }"
    "QRadioButton { color: #e8eaed; background: transparent; spacing: 8px; }"
    "QRadioButton::indicator { width: 14px; height: 14px; border-radius: 8px; border: 1px solid #6a7077;"
    "  background: #111315; }"
    "QRadioButton::indicator:checked { border: 1px solid #fe2121;"
    "  background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #ff5a5a, stop:0.55 #e02020,"
    "  stop:0.6 #111315, stop:1 #111315); }"
    "QPushButton { color: #f4f4f4; border: 1px solid #555b62; border-radius: 6px; padding: 6px 14px;"
    "  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #3b4046, stop:1 #24272b); }"
    "QPushButton:hover { border-color: #fe2121; }"
    "QPushButton:default { border-color: #b51b1b;"
    "  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #d62a2a, stop:1 #8e1515); }"
    "QPushButton:pressed { background: #1a1c1f; }"
    "QProgressBar { color: #f4f4f4; background: #111315; border: 1px solid #4a4f56; border-radius: 5px;"
    "  text-align: center; }"
    "QProgressBar::chunk { border-radius: 4px;"
    "  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #e02828, stop:1 #8e1515); }";

}  // namespace

EntryDialog::EntryDialog(const settings::StringTable& strings, QWidget* parent)
    // A form over its owner: a dialog window under X11, a pop-up surface on Wayland, where only
    // a pop-up can be placed over the window that opened it. Typing reaches it there too: Qt's
    // pop-up mode hands the keys the compositor sends to the owner's surface to the pop-up.
    : QDialog(parent, formWindowType() | Qt::FramelessWindowHint), strings_(strings) {
  setObjectName(QStringLiteral("EntryDialog"));
  setModal(windowType() != Qt::Popup);
  setStyleSheet(QString::fromLatin1(kStyle));
}

EntryDialog::~EntryDialog() = default;

void EntryDialog::setChoices(const QStringList& texts, const std::vector<int>& values) {
  choiceTexts_ = texts;
  choiceValues_ = values;
}

QString EntryDialog::cleanButtonText(QString text) {
  for (const char* marker : {"(&Y)", "(&N)", "(&O)", "(&C)"}) text.remove(QLatin1String(marker));
  text.remove(QLatin1Char('&'));
  return text.trimmed();
}

void EntryDialog::build() {
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  edit_ = editX_ = editY_ = nullptr;
  labelX_ = labelY_ = nullptr;
  relative_ = absoluteButton_ = nullptr;
  combo_ = nullptr;
  guideLabel_ = nullptr;

  const QFont font = uiFonts()[7];
  setFont(font);
  int y = 18;
  if (form_ == LiftGuide) y += 8;  // the guide sits a little lower

  title_ = form_ == LiftGuide ? localText(strings_, TextId::AutoLiftAdjust) : QString();
  if (!title_.isEmpty()) y += 30;

  promptLabel_ = new QLabel(prompt_, this);
  promptLabel_->setObjectName(QStringLiteral("prompt"));
  promptLabel_->setWordWrap(true);
  promptLabel_->setFont(uiFonts()[16]);
  promptLabel_->setGeometry(Margin, y, Width - 2 * Margin, 24);
  promptLabel_->adjustSize();
  promptLabel_->setFixedWidth(Width - 2 * Margin);
  y += std::max(24, promptLabel_->sizeHint().height()) + 10;

  switch (form_) {
    case Coordinates: {
      labelX_ = new QLabel(QStringLiteral("X:"), this);
      labelX_->setGeometry(Margin, y, 24, 32);
      editX_ = new QLineEdit(QString::number(x_), this);
      editX_->setObjectName(QStringLiteral("editX"));
      editX_->setValidator(new QIntValidator(-32768, 32767, editX_));
      editX_->setGeometry(Margin + 26, y, 150, 32);
      labelY_ = new QLabel(QStringLiteral("Y:"), this);
      labelY_->setGeometry(Width / 2 + 4, y, 24, 32);
      editY_ = new QLineEdit(QString::number(y_), this);
      editY_->setObjectName(QStringLiteral("editY"));
      editY_->setValidator(new QIntValidator(-32768, 32767, editY_));
      editY_->setGeometry(Width / 2 + 30, y, 150, 32);
      y += 42;
      relative_ = new QRadioButton(localText(strings_, TextId::Relative), this);
      relative_->setObjectName(QStringLiteral("relative"));
      relative_->setGeometry(Margin, y, 180, 26);
      absoluteButton_ = new QRadioButton(localText(strings_, TextId::Absolute), this);
      absoluteButton_->setObjectName(QStringLiteral("absolute"));
      absoluteButton_->setGeometry(Width / 2 + 4, y, 180, 26);
      (absolute_ ? absoluteButton_ : relative_)->setChecked(true);
      y += 36;
      break;
    }
    case Choice:
      if (choiceTexts_.size() > 1) {
        combo_ = new QComboBox(this);
        combo_->setObjectName(QStringLiteral("choice"));
        combo_->addItems(choiceTexts_);
        combo_->setCurrentIndex(std::clamp(choiceIndex_, 0, static_cast<int>(choiceTexts_.size()) - 1));
        combo_->setGeometry(Margin, y, Width - 2 * Margin, 32);
        y += 42;
      }
      break;
    case LiftGuide: {
      guideLabel_ = new QLabel(this);
      guideLabel_->setObjectName(QStringLiteral("guide"));
      guideLabel_->setWordWrap(true);
      guideLabel_->setText(localText(strings_, TextId::AutoLiftGuide) + QStringLiteral("\n\n") +
                           QStringLiteral("Move mouse ") + QStringLiteral("10sec"));
      guideLabel_->setFixedWidth(Width - 2 * Margin);
      guideLabel_->move(Margin, y);
      guideLabel_->adjustSize();
      y += guideLabel_->height() + 12;
      // The lift value the mouse measures, as it reports it while the calibration runs.
      liveLabel_ = new QLabel(liveValue_, this);
      liveLabel_->setObjectName(QStringLiteral("liveValue"));
      liveLabel_->setFont(uiFonts()[16]);
      liveLabel_->setGeometry(Margin, y, Width - 2 * Margin, 28);
      y += 28 + 8;
      // The measurement's progress: the mouse measures while it is moved for ten seconds.
      auto* bar = new QProgressBar(this);
      bar->setObjectName(QStringLiteral("measurement"));
      bar->setRange(0, kMeasureTenths);
      bar->setValue(0);
      bar->setFormat(QStringLiteral("Measuring... %v / 100"));
      bar->setTextVisible(true);
      bar->setGeometry(Margin, y, Width - 2 * Margin, 22);
      y += 22 + 8;
      auto* measure = new QTimer(this);
      measure->setInterval(100);
      connect(measure, &QTimer::timeout, this, [bar, measure] {
        bar->setValue(bar->value() + 1);
        bar->setFormat(QStringLiteral("Measuring... %1 s").arg(std::max(0, (kMeasureTenths - bar->value() + 9) / 10)));
        if (bar->value() >= kMeasureTenths) {
          measure->stop();
          bar->setFormat(QStringLiteral("Measured: OK keeps the new value, Cancel the old one"));
        }
      });
      bar->setFormat(QStringLiteral("Measuring... %1 s").arg(kMeasureTenths / 10));
      measure->start();
      break;
    }
    case YesNo:
    case Countdown:
      break;
    default: {
      edit_ = new QLineEdit(initialText_, this);
      edit_->setObjectName(QStringLiteral("edit"));
      edit_->setMaxLength(std::max(1, maxLength_));
      if (form_ == Number) {
        edit_->setValidator(new QIntValidator(0, 999999999, edit_));
        edit_->setAlignment(Qt::AlignRight);
      }
      edit_->setGeometry(Margin, y, Width - 2 * Margin, 34);
      edit_->selectAll();
      y += 46;
      break;
    }
  }

  // The desktop's own words for the two buttons (yes and no for a question).
  QDialogButtonBox words(form_ == YesNo ? (QDialogButtonBox::Yes | QDialogButtonBox::No)
                                        : (QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  const QString okText =
      cleanButtonText(words.button(form_ == YesNo ? QDialogButtonBox::Yes : QDialogButtonBox::Ok)->text());
  const QString cancelText =
      cleanButtonText(words.button(form_ == YesNo ? QDialogButtonBox::No : QDialogButtonBox::Cancel)->text());
  cancel_ = new QPushButton(cancelText, this);
  cancel_->setObjectName(QStringLiteral("cancel"));
  ok_ = new QPushButton(okText, this);
  ok_->setObjectName(QStringLiteral("ok"));
  ok_->setDefault(true);
  y += 6;
  cancel_->setGeometry(Width - Margin - 110, y, 110, 36);
  ok_->setGeometry(Width - Margin - 110 - 10 - 110, y, 110, 36);
  connect(ok_, &QPushButton::clicked, this, &EntryDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &EntryDialog::reject);
  y += 36 + 20;
  setFixedSize(Width, y);

  if (form_ == Countdown) {
    secondsLeft_ = seconds_;
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &EntryDialog::tick);
    promptLabel_->setText(QStringLiteral("%1 (%2)").arg(prompt_).arg(secondsLeft_));
    timer_->start();
  }
  if (edit_)
    edit_->setFocus();
  else if (editX_)
    editX_->setFocus();
  else
    ok_->setFocus();
}

void EntryDialog::setLiveValue(const QString& value) {
  liveValue_ = value;
  if (liveLabel_) liveLabel_->setText(value);
}

void EntryDialog::tick() {
  --secondsLeft_;
  promptLabel_->setText(QStringLiteral("%1 (%2)").arg(prompt_).arg(std::max(0, secondsLeft_)));
  emit countdownTick(secondsLeft_);
  if (secondsLeft_ <= 0) {
    timer_->stop();
    reject();
  }
}

void EntryDialog::setVisible(bool visible) {
  // A pop-up runs without modality, even under exec() (which asks for it): a modal pop-up blocks
  // its owner's window, the one the compositor sends the keys to. While it is open every click
  // goes to it and one outside closes it, as Cancel.
  if (visible && !isVisible() && windowType() == Qt::Popup) setWindowModality(Qt::NonModal);
  QDialog::setVisible(visible);
}

int EntryDialog::exec() {
  build();
  if (QWidget* owner = parentWidget()) {
    const QRect area = owner->window()->frameGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  // A double click that opened the dialog does not press its OK button with its second click.
  FirstPressGuard guard(this);
  return QDialog::exec();
}

void EntryDialog::accept() {
  if (editX_) x_ = editX_->text().toInt();
  if (editY_) y_ = editY_->text().toInt();
  if (absoluteButton_) absolute_ = absoluteButton_->isChecked();
  if (combo_) {
    const int i = combo_->currentIndex();
    choiceValue_ = i >= 0 && i < static_cast<int>(choiceValues_.size()) ? choiceValues_[static_cast<size_t>(i)] : 0;
  } else if (!choiceValues_.empty()) {
    choiceValue_ = choiceValues_.front();
  }
  if (edit_) {
    text_ = edit_->text();
    bool ok = false;
    number_ = text_.trimmed().toInt(&ok);
    if (!ok) number_ = 0;
  }
  if (timer_) timer_->stop();
  QDialog::accept();
}

void EntryDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  QLinearGradient fill(0, 0, 0, r.height());
  fill.setColorAt(0, QColor(0x2c, 0x30, 0x35));
  fill.setColorAt(1, QColor(0x17, 0x19, 0x1c));
  QPainterPath outline;
  addRoundedRectPath(outline, 0.5, 0.5, r.width() - 1, r.height() - 1, 10);
  painter.fillPath(outline, fill);
  painter.setPen(QPen(QColor(0xFE, 0x21, 0x21), 2));
  painter.drawLine(QPointF(Margin, 10), QPointF(Margin + 60, 10));
  painter.setPen(QPen(QColor(255, 255, 255, 50), 1));
  painter.drawPath(outline);
  if (!title_.isEmpty()) {
    painter.setFont(uiFonts()[9]);
    painter.setPen(colours::argb(colours::LightText));
    painter.drawText(QRectF(Margin, 22, Width - 2 * Margin, 30), Qt::AlignLeft | Qt::AlignVCenter, title_);
  }
}

void EntryDialog::resizeEvent(QResizeEvent* event) {
  QPainterPath path;
  addRoundedRectPath(path, 0, 0, width(), height(), 10);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
  QDialog::resizeEvent(event);
}

void EntryDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
  QDialog::mousePressEvent(event);
}

void EntryDialog::mouseMoveEvent(QMouseEvent* event) {
  // A pop-up stays where it opened, over its owner; a dialog window is dragged by its background.
  if ((event->buttons() & Qt::LeftButton) && windowType() != Qt::Popup)
    move(event->globalPosition().toPoint() - dragOffset_);
  QDialog::mouseMoveEvent(event);
}

}  // namespace qkal::ui
