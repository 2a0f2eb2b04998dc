#include "ui/skin/SkinPalette.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>

namespace qkal::ui {
namespace {

// The tool tip window is styled by the platform theme on some desktops whatever its palette says;
// a style rule of its own always wins. A style sheet on the application puts every widget under
// Qt's style-sheet style, which parses and matches its rules as each widget is polished
// (milliseconds before the first frame, for a rule no widget of the window needs): the rule is
// given to the application when the first tool tip is asked for, before its window is made.
const char* const kRuleName = "qkal_tooltip_rule";

QString toolTipRule() {
  return QStringLiteral(
      "QToolTip { color: #e8eaed; background-color: #1b1e21; border: 1px solid #4a4f56; padding: 3px; }");
}

class ToolTipRule : public QObject {
 public:
  explicit ToolTipRule(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(kRuleName)); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ToolTip && qApp) {
      qApp->removeEventFilter(this);
      qApp->setStyleSheet(qApp->styleSheet() + toolTipRule());
      deleteLater();
    }
    return false;
  }
};

}  // namespace

QPalette skinPalette() {
  const QColor window(0x24, 0x27, 0x2b);
  const QColor base(0x14, 0x16, 0x19);
  const QColor alternate(0x1c, 0x1f, 0x23);
  const QColor text(0xe8, 0xea, 0xed);
  const QColor button(0x32, 0x36, 0x3c);
  const QColor highlight(0xc8, 0x1c, 0x1c);  // the skin's red accent
  const QColor dimmed(0x7a, 0x80, 0x88);

  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, alternate);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::PlaceholderText, dimmed);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(0xff, 0x5a, 0x5a));
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0xff, 0x6a, 0x6a));
  p.setColor(QPalette::LinkVisited, QColor(0xd0, 0x50, 0x50));
  p.setColor(QPalette::ToolTipBase, QColor(0x1b, 0x1e, 0x21));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Light, QColor(0x4a, 0x4f, 0x56));
  p.setColor(QPalette::Midlight, QColor(0x3b, 0x40, 0x46));
  p.setColor(QPalette::Mid, QColor(0x2a, 0x2d, 0x31));
  p.setColor(QPalette::Dark, QColor(0x10, 0x11, 0x13));
  p.setColor(QPalette::Shadow, Qt::black);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, dimmed);
  }
  p.setColor(QPalette::Disabled, QPalette::Base, window);
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x5a, 0x2a, 0x2a));
  return p;
}

void applySkinPalette(QApplication& app) {
  // Fusion draws every role from the palette; the desktop's own style may ignore parts of it.
  QApplication::setStyle(QStringLiteral("Fusion"));
  const QPalette palette = skinPalette();
  app.setPalette(palette);
  QToolTip::setPalette(palette);
  if (!app.styleSheet().contains(toolTipRule()) &&
      !app.findChild<QObject*>(QLatin1String(kRuleName), Qt::FindDirectChildrenOnly)) {
    app.installEventFilter(new ToolTipRule(&app));
  }
}

}  // namespace qkal::ui
