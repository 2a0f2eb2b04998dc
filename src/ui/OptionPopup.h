#pragma once
// The general-purpose modal pop-up: a title, an optional message, up to two slider rows, some
// check boxes and up to three text buttons. The owner fills it in, shows it with exec() and reads
// the results.
//
//   OptionPopup dlg(strings, this);
//   dlg.setTitle(text);
//   dlg.addSlider(row);
//   dlg.addButton(cancel); dlg.addButton(ok);
//   if (dlg.exec() == QDialog::Accepted && dlg.clickedButton() == 2) use(dlg.sliderValue(0));
#include <QtCore/QString>

#include <vector>

#include "settings/Strings.h"
#include "ui/SkinPopup.h"
#include "ui/SliderRow.h"

namespace qkal::ui {

class OptionPopup : public SkinPopup {
  Q_OBJECT
 public:
  static constexpr int kMaxSliders = 2;
  static constexpr int kMaxChecks = 10;
  static constexpr int kWidth = 560;

  explicit OptionPopup(const settings::StringTable& strings = settings::defaultStrings(), QWidget* owner = nullptr);

  // ---- configuration (cleared on every close) ----
  void setMessage(const QString& message) { message_ = message; }
  const QString& message() const { return message_; }
  void setLeadingColumns(int columns) { leadingColumns_ = columns; }
  // Slider rows (the main window's row layout; track and label rectangles are placed here).
  void addSlider(const SliderRow& row);
  void addCheckBox(const QString& label, bool on, const QString& toolTip = {});

  // ---- results (valid after exec) ----
  int sliderValue(int i) const;
  bool checkValue(int i) const;

  // ---- geometry and hit areas, for tests ----
  QSize formSize() const override;
  QRectF checkRect(int i) const;
  const SliderRow& slider(int i) const { return sliders_.at(static_cast<size_t>(i)); }

 protected:
  double contentHeight() const override;
  int leadingColumns() const override { return leadingColumns_; }
  void measureContent() override;
  void layoutContent(QSize size) override;
  void keepResults() override;
  void clearContent() override;
  void prepareToShow() override;

  void paintContent(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  QString toolTipAt(QPointF point) const override;

 private:
  struct CheckBox {
    QString label;
    bool on = false;
    QString toolTip;
  };
  int rows() const { return static_cast<int>(checks_.size() + sliders_.size()); }
  int contentTop() const;
  void dragSliderTo(double x);

  QString message_;
  double messageHeight_ = 0;
  int leadingColumns_ = 0;
  std::vector<SliderRow> sliders_;
  std::vector<CheckBox> checks_;
  int focusSlider_ = 0;  // the slider the keys move
  int wheelRemainder_ = 0;
  int dragSlider_ = -1;
  std::vector<int> resultSliders_;  // values at the last close
  std::vector<bool> resultChecks_;
};

}  // namespace qkal::ui
