#pragma once
// The macro option the button settings dialog and the macro editor share ("Record intervals":
// captured keys keep the time they were held as a wait between press and release). Each window
// keeps its own copy; a window that changes it publishes it here, and every window listening
// (the publisher included) copies the new value and repaints.
#include <QtCore/QObject>

namespace qkal::ui {

class MacroOptionFlag : public QObject {
  Q_OBJECT
 public:
  // The one flag of the process.
  static MacroOptionFlag& instance() {
    static MacroOptionFlag flag;
    return flag;
  }
  bool value() const { return value_; }
  void publish(bool value) {
    value_ = value;
    emit changed(value);
  }

 signals:
  void changed(bool value);

 private:
  MacroOptionFlag() = default;
  bool value_ = true;  // "Record intervals" is on until a window turns it off
};

}  // namespace qkal::ui
