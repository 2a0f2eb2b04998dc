#pragma once
// Keeps a freshly opened window from acting on a press that began before it opened: the second
// press of a double click whose first press went to the window that opened this one (and the
// release that ends it) is dropped, for the window and every control on it. The guard watches
// from the moment it is made until the window receives a left press of its own.
//
//   FirstPressGuard guard(&dialog);   // just before the dialog is shown
//   dialog.exec();
#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

namespace qkal::ui {

class FirstPressGuard : public QObject {
  Q_OBJECT
 public:
  explicit FirstPressGuard(QWidget* window);
  ~FirstPressGuard() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  bool awaiting_ = true;
  bool swallowRelease_ = false;
};

}  // namespace qkal::ui
