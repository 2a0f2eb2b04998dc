#pragma once
// The line at the bottom right of the main window that names the loaded mouse when more than one
// is attached ("Mouse 1 of 2: Q-KAL10  ▾") and lets the user load another: a click opens a menu
// of the attached mice with the loaded one ticked. With fewer than two mice it is hidden, so the
// window looks as it does with one mouse.
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <string>
#include <vector>

class QMenu;

namespace qkal::ui {

class DeviceSwitcher : public QWidget {
  Q_OBJECT
 public:
  struct Entry {
    std::string path;
    QString label;  // "Q-KAL20 (firmware 12)" and the like
  };
  // Where it sits on the 1024 x 768 main window: the empty part of the version line's strip.
  static constexpr QRect kArea{520, 737, 484, 24};

  explicit DeviceSwitcher(QWidget* parent);

  // The attached mice in list order and the path of the loaded one (empty: none loaded).
  void setDevices(std::vector<Entry> entries, const std::string& current);
  const std::vector<Entry>& entries() const { return entries_; }
  // The index of the loaded mouse in entries(); -1 when none of them is loaded.
  int currentIndex() const { return current_; }
  // The text shown ("Mouse 2 of 2: Q-KAL20 (firmware 12)  ▾"); empty when hidden.
  QString text() const;
  // The menu a click opens, built from the entries (for tests and the click).
  QMenu* buildMenu();

 signals:
  // The user picked a mouse other than the loaded one.
  void deviceChosen(const QString& path);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::vector<Entry> entries_;
  int current_ = -1;
  bool hover_ = false;
};

}  // namespace qkal::ui
