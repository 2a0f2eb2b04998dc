#include "ui/DeviceSwitcher.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

#include "ui/skin/SkinColours.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {

namespace {
const QColor kText(0xB8, 0xBC, 0xC2);  // the version line's colour
const QColor kHover(0xFE, 0x21, 0x21);
}  // namespace

DeviceSwitcher::DeviceSwitcher(QWidget* parent) : QWidget(parent) {
  setGeometry(kArea);
  setCursor(Qt::PointingHandCursor);
  setToolTip(tr("Several mice are attached: click to load another one"));
  hide();
}

void DeviceSwitcher::setDevices(std::vector<Entry> entries, const std::string& current) {
  entries_ = std::move(entries);
  current_ = -1;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].path == current) current_ = static_cast<int>(i);
  setVisible(entries_.size() > 1);
  update();
}

QString DeviceSwitcher::text() const {
  if (entries_.size() < 2) return {};
  const QString total = QString::number(entries_.size());
  if (current_ < 0) return tr("%1 mice attached: choose one").arg(total) + QStringLiteral("  \u25BE");
  return tr("Mouse %1 of %2: %3").arg(current_ + 1).arg(total, entries_[static_cast<size_t>(current_)].label) +
         QStringLiteral("  \u25BE");
}

QMenu* DeviceSwitcher::buildMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (size_t i = 0; i < entries_.size(); ++i) {
    QAction* a = menu->addAction(QStringLiteral("%1  %2").arg(i + 1).arg(entries_[i].label));
    a->setCheckable(true);
    a->setChecked(static_cast<int>(i) == current_);
    const QString path = QString::fromStdString(entries_[i].path);
    const bool loaded = static_cast<int>(i) == current_;
    connect(a, &QAction::triggered, this, [this, path, loaded] {
      if (!loaded) emit deviceChosen(path);
    });
  }
  return menu;
}

void DeviceSwitcher::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(uiFonts()[5]);
  const QRect r = rect().adjusted(0, 0, -4, 0);
  const QString t = p.fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width());
  p.setPen(colours::argb(colours::Black));
  p.drawText(r.translated(1, 1), Qt::AlignRight | Qt::AlignVCenter, t);
  p.setPen(hover_ ? kHover : kText);
  p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, t);
}

void DeviceSwitcher::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || entries_.size() < 2) return;
  QMenu* menu = buildMenu();
  // The menu takes the pointer: the line shows no hover once it closes elsewhere.
  connect(menu, &QMenu::aboutToHide, this, [this] {
    hover_ = false;
    update();
  });
  menu->popup(mapToGlobal(QPoint(width() - menu->sizeHint().width(), -menu->sizeHint().height())));
}

void DeviceSwitcher::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void DeviceSwitcher::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

}  // namespace qkal::ui
