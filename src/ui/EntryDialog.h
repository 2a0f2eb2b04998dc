#pragma once
// The modal entry dialog: a name, a number, a coordinate pair, a choice from a list or a yes/no
// answer, typed into the desktop's own edit controls on a skinned background.
//
//   EntryDialog dlg(strings, this);
//   dlg.setPrompt(localText(strings, TextId::EnterProfileName));
//   dlg.setInitialText(name);
//   dlg.setMaxLength(13);
//   if (dlg.exec() == QDialog::Accepted) use(dlg.text());
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <vector>

#include "settings/Strings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace qkal::ui {

class EntryDialog : public QDialog {
  Q_OBJECT
 public:
  enum Form {
    Text,         // the prompt and the single-line edit
    Coordinates,  // X and Y edits, "Relative" / "Absolute"
    Number,       // a number in the single-line edit
    Choice,       // a drop-down list (shown only with more than one entry)
    LiftGuide,    // the automatic lift-adjustment guide, no edit
    Countdown,    // "%s (%d)" counting seconds down
    YesNo,        // a question answered yes or no
  };

  explicit EntryDialog(const settings::StringTable& strings = settings::defaultStrings(), QWidget* parent = nullptr);
  ~EntryDialog() override;

  // ---- set by the owner before exec() ----
  void setPrompt(const QString& prompt) { prompt_ = prompt; }
  void setInitialText(const QString& text) { initialText_ = text; }
  void setMaxLength(int length) { maxLength_ = length; }
  void setForm(Form form) { form_ = form; }
  void setCoordinates(int x, int y, bool absolute) {
    x_ = x;
    y_ = y;
    absolute_ = absolute;
  }
  // Entries of the drop-down list with the value each stands for.
  void setChoices(const QStringList& texts, const std::vector<int>& values);
  void setChoiceIndex(int index) { choiceIndex_ = index; }
  // Countdown form: seconds to count down from.
  void setSeconds(int seconds) { seconds_ = seconds; }
  // Lift-adjustment guide: the value the mouse measures now (may change while it is open).
  void setLiveValue(const QString& value);
  QString liveValue() const { return liveValue_; }

  int exec() override;
  void setVisible(bool visible) override;

  // ---- results after OK ----
  QString text() const { return text_; }
  int number() const { return number_; }  // the text read as an integer, 0 when it is none
  int x() const { return x_; }
  int y() const { return y_; }
  bool absolute() const { return absolute_; }
  int choiceValue() const { return choiceValue_; }
  Form form() const { return form_; }

  // The desktop's words for the two buttons, without accelerator markers ("(&Y)", "&").
  static QString cleanButtonText(QString text);
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  QLineEdit* lineEdit() const { return edit_; }

 signals:
  // Countdown form: once a second with the seconds left (the owner keeps the mouse test alive).
  void countdownTick(int secondsLeft);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void accept() override;

 private:
  void build();
  void tick();

  const settings::StringTable& strings_;
  QString prompt_;
  QString initialText_;
  int maxLength_ = 32767;
  Form form_ = Text;
  int x_ = 0, y_ = 0;
  bool absolute_ = false;
  QStringList choiceTexts_;
  std::vector<int> choiceValues_;
  int choiceIndex_ = 0;
  int seconds_ = 10;
  int secondsLeft_ = 0;

  QString text_;
  int number_ = 0;
  int choiceValue_ = 0;

  QLabel* promptLabel_ = nullptr;
  QLabel* guideLabel_ = nullptr;
  QLabel* liveLabel_ = nullptr;
  QString liveValue_;
  QLineEdit* edit_ = nullptr;
  QLineEdit* editX_ = nullptr;
  QLineEdit* editY_ = nullptr;
  QLabel* labelX_ = nullptr;
  QLabel* labelY_ = nullptr;
  QRadioButton* relative_ = nullptr;
  QRadioButton* absoluteButton_ = nullptr;
  QComboBox* combo_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* timer_ = nullptr;
  QPoint dragOffset_;
  QString title_;
};

}  // namespace qkal::ui
