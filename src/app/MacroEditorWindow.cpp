#include "app/MacroEditorWindow.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "macro/MacroLibrary.h"

namespace qkal::app {

MacroEditorWindow::MacroEditorWindow(const macro::MacroLibrary* library, QWidget* parent)
    : QWidget(parent, Qt::Window), library_(library), label_(new QLabel(this)) {
  setObjectName(QStringLiteral("MacroEditor"));
  setWindowTitle(QStringLiteral("Macro editor"));
  auto* layout = new QVBoxLayout(this);
  label_->setWordWrap(true);
  layout->addWidget(label_);
  resize(420, 160);
}

void MacroEditorWindow::showEvent(QShowEvent* event) {
  const size_t files = library_ ? library_->pcList().size() : 0;
  const size_t functions = library_ ? library_->functionList().size() : 0;
  label_->setText(QStringLiteral("Macro editing is not available in this version.\n\n"
                                 "Library: %1 entries in the Favorite folder, %2 function list entries.")
                      .arg(files)
                      .arg(functions));
  QWidget::showEvent(event);
}

}  // namespace qkal::app
