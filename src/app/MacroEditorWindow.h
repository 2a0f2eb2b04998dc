#pragma once
// The macro editor's window: created hidden at start-up and kept for the whole run. Until the
// editor itself is built it shows the size of the loaded library and says that editing is not
// available yet.
#include <QtWidgets/QWidget>

class QLabel;

namespace qkal::macro {
class MacroLibrary;
}

namespace qkal::app {

class MacroEditorWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MacroEditorWindow(const macro::MacroLibrary* library, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const macro::MacroLibrary* library_;
  QLabel* label_;
};

}  // namespace qkal::app
