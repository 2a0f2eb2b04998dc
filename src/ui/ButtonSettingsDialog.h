#pragma once
// The button settings dialog: the 1024 x 768 skinned window in which the user chooses what one
// mouse button does. Every assignable function is a labelled tile under its heading; the
// "Keyboard" tile opens the on-screen keyboard, the "Macro" tile the macro area (a macro from the
// library or the mouse's memory, run once, in a loop or as a firekey), and the functions with
// parameters (DPI firekey, fire button) have a small editor with two slider rows. A tile is
// chosen by a click or by dragging it onto the button's panel.
//
// The dialog never talks to the mouse: it returns a ButtonRecord, and for a macro taken from a
// file the file's path, which the caller stores in a free macro slot before it points the record
// at it.
//
//   ButtonSettingsDialog dlg(strings, window);
//   dlg.setKeyboardLayout(layout);
//   dlg.setMacroRows(library.memoryList());
//   dlg.setButton(currentRecord, buttonName);
//   if (dlg.exec() == QDialog::Accepted) assign(dlg.choice());
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <memory>

#include "device/ButtonRecord.h"
#include "macro/MacroEditorModel.h"
#include "macro/MacroListItem.h"
#include "settings/KeyTables.h"
#include "settings/Strings.h"
#include "ui/ButtonTiles.h"
#include "ui/SliderRow.h"
#include "ui/WheelSpeed.h"
#include "ui/skin/SkinDialog.h"

namespace qkal::ui {

class KeyboardPopup;
class MacroListPopup;

// What the dialog hands back on OK.
struct ButtonDialogResult {
  device::ButtonRecord record;
  // Set when the chosen macro is a macro file: the record's function is the run mode (8, 9 or
  // 10) and its address is still 0; the caller writes the file into a free slot of the mouse
  // and points the record at the stored macro.
  std::filesystem::path macroFile;
  std::u16string macroName;
};

// Commands of the dialog's items (SkinItem::command holds them as int).
enum class ButtonCommand : int {
  None,
  Accept,
  Cancel,
  Default,
  NoFunction,
  Minimise,    // parameter 12
  MacroMode,   // first parameter: function 8, 9 or 10
  OpenEditor,  // the parameter editor of DPI firekey or fire button
  ShowMacroEditor,
  PickMacro,  // the macro name field: choose a macro from the library
  EditorKeep,
  EditorRestore,
  // The macro page: the instruction list of the dialog's own macro and its tools.
  MacroPage,          // show the macro page
  TilePage,           // back to the function tiles
  ClearMacro,         // empty the instruction list
  ShareOption,        // publish the dialog's option flag to the macro editor
  RenameMacro,        // name the macro (name entry)
  OpenMacroFile,      // load a ".mf" file
  SaveMacroFile,      // write the macro to a ".mf" file
  InsertInstruction,  // first parameter: 0 wait, 1 captured key, 2 captured mouse button, 3 movement
  OptionFlag,         // the "Record intervals" box
  ChooseOption,       // first parameter: the wait that "Insert delay instruction" inserts (ms)
};
constexpr int commandId(ButtonCommand command) { return static_cast<int>(command); }

// Item indices.
namespace btnitem {
inline constexpr int Select = 0, Cancel = 1, Default = 2, NoFunction = 3, Close = 4, Minimise = 5;
inline constexpr int OneTime = 6, Loop = 7, Firekey = 8;
inline constexpr int Set = 10, MacroName = 11;
inline constexpr int EditMacro = 12;  // opens the macro page
// The macro page's tools.
inline constexpr int InsertDelay = 13, InsertKey = 14, InsertMouse = 15, InsertMove = 16, ClearList = 17;
inline constexpr int MacroEditor = 18;
inline constexpr int OpenFile = 19, SaveFile = 20, Rename = 21, RecordIntervals = 22, Back = 23;
inline constexpr int EditorSelect = 24, EditorCancel = 25;
inline constexpr int Delay10 = 26, Delay50 = 27, Delay100 = 28;  // the inserted wait
inline constexpr int Count = 29;
}  // namespace btnitem

class ButtonSettingsDialog : public SkinDialog {
  Q_OBJECT
 public:
  using TileRole = ui::TileRole;

  struct Tile {
    int picture = 0;              // 120 x 120 function picture
    device::ButtonRecord record;  // what the tile assigns
    int displayClass = 0;         // 2 for the consumer controls
    QString text;
    QRectF rect;
    int heading = 0;  // index into headings()
    TileRole role = TileRole::Plain;
  };
  struct Heading {
    QString text;
    QPointF at;
  };

  static constexpr int kDragThreshold = 5;
  static constexpr int kMacroPage = 3;
  static constexpr int kMacroRowHeight = 25;

  explicit ButtonSettingsDialog(const settings::StringTable& strings = settings::defaultStrings(),
                                QWidget* owner = nullptr);
  ~ButtonSettingsDialog() override;

  // ---- configuration ----
  void setKeyboardLayout(settings::KeyboardLayout layout) { keyboard_ = std::move(layout); }
  // The rows the macro area offers: the library's memory list (macro files of the Favorite tree
  // and the macros stored in the mouse).
  void setMacroRows(std::vector<macro::MacroListItem> rows) { macroRows_ = std::move(rows); }
  // Largest sensitivity step of the mouse (units of 50 DPI) for the DPI-firekey sliders.
  void setMaxDpiStep(int step) { maxDpiStep_ = step > 0 ? step : 100; }
  // The device button being edited (the button map's entry for the clicked picture button).
  // Device buttons 14 and 15 run a stored macro only in one-time mode: loop and firekey are not
  // offered there, and a macro record handed back always has function 8.
  void setDeviceButton(int button) { singleModeOnly_ = button == 14 || button == 15; }
  bool singleModeOnly() const { return singleModeOnly_; }
  // The name of the macro a record of function 8..10 runs (shown in the macro area).
  void setMacroNameLookup(std::function<QString(const device::ButtonRecord&)> lookup) {
    macroName_ = std::move(lookup);
  }
  // The mouse's free macro memory with every stored macro counted (nothing: unknown). A macro
  // edited here is stored as a new one, so its name may only grow as far as that memory, less
  // the macro itself, allows.
  void setMacroMemoryFree(std::optional<int64_t> bytes) { macroMemoryFree_ = bytes; }
  // The longest name the rename offers now (0 or less: the rename does not open).
  int macroNameLimit() const;
  // Picks the ".mf" file the macro page opens (save = false) or saves to (save = true, with the
  // proposed name); an empty text cancels. The default shows the desktop's file dialogs.
  using FileChooser = std::function<QString(bool save, const QString& proposed)>;
  void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }

  // The button the dialog edits: its record now and its name. exec() then shows the dialog
  // modally: Accepted when it closed with Select, Default or No function, and choice() holds
  // the record to assign; Rejected on Cancel (a reject() also closes an open pop-up of the
  // dialog first).
  void setButton(const device::ButtonRecord& current, const QString& buttonName);
  void done(int result) override;
  const ButtonDialogResult& choice() const { return result_; }

  // ---- state and geometry, for tests ----
  const std::vector<Tile>& tiles() const { return tiles_; }
  const std::vector<Heading>& headings() const { return headings_; }
  int tileIndex(const QString& text) const;  // -1 when no tile has that text
  int selectedTile() const { return selected_; }
  const device::ButtonRecord& record() const { return record_; }
  QString label() const;       // the edited record's display text
  QRectF buttonPanel() const;  // the drop target showing the edited button
  bool editorOpen() const { return editorOpen_; }
  const SliderRow& editorRow(int i) const { return rows_.at(static_cast<size_t>(i)); }
  // The macro page: the dialog's own macro, the list's geometry, the key or button capture armed
  // by "Insert", the option flag, the last file message.
  const macro::MacroEditorModel& macro() const { return macro_; }
  QRectF macroListRect() const;
  QRectF macroRowRect(int row) const;  // row 0..count (count: "-- End --"), for the current scroll
  int macroListTop() const { return listTop_; }
  int captureArmed() const { return capture_; }
  bool optionFlag() const { return optionFlag_; }
  QString macroMessage() const { return macroMessage_; }
  // Runs an item's command as a click on it would (tests and tools).
  void clickItem(int index) { onItemClicked(index); }

 signals:
  // The macro editor shortcut of the macro area was clicked: the owner shows the macro editor
  // window and brings it to the front.
  void macroEditorRequested();

 protected:
  void paintFixedArt(QPainter& painter) override;
  void paintContent(QPainter& painter) override;
  void onItemClicked(int index) override;
  bool pressOnEmpty(QMouseEvent* event) override;
  QString toolTipAt(QPointF point) const override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void prepareToShow() override;

 private:
  void buildItems();
  void buildTiles();
  void reset(const device::ButtonRecord& current);
  void chooseTile(int index);
  void preselect();
  void syncAreas();
  void openKeyboard();
  void pickMacro();
  void openEditor();
  void closeEditor(bool keep);
  void applyEditorRows();
  void finish(bool ok);
  int tileAt(QPointF point) const;
  QString text(settings::StringFamily family, int index) const;
  void paintTile(QPainter& painter, const Tile& tile, bool selected, bool hovered, QPointF offset = {}) const;
  void paintButtonPanel(QPainter& painter);
  void paintDetail(QPainter& painter);
  // The macro page.
  void buildMacroItems();
  void showMacroPage(bool show);
  void insertInstruction(int kind);
  void renameMacro();
  void openMacroFile();
  void saveMacroFile();
  bool macroListPress(QPointF p, bool shift);
  void scrollMacroList(int firstRow);
  int macroRowAt(QPointF p) const;
  void paintMacroPage(QPainter& painter);
  QString chooseFile(bool save, const QString& proposed);

  const settings::StringTable& strings_;
  settings::KeyboardLayout keyboard_;
  std::vector<macro::MacroListItem> macroRows_;
  std::function<QString(const device::ButtonRecord&)> macroName_;
  int maxDpiStep_ = 100;
  bool singleModeOnly_ = false;
  KeyboardPopup* keyboardPopup_ = nullptr;
  MacroListPopup* macroList_ = nullptr;

  std::vector<Tile> tiles_;
  std::vector<Heading> headings_;
  QString buttonName_;
  device::ButtonRecord current_;
  device::ButtonRecord original_;
  device::ButtonRecord record_;
  ButtonDialogResult result_;
  QString chosenMacro_;
  std::filesystem::path chosenMacroFile_;
  int selected_ = -1;
  int hoverTile_ = -1;

  // The parameter editor: two slider rows and the values they had when it opened.
  std::array<SliderRow, 2> rows_{};
  bool editorOpen_ = false;
  int savedA_ = 0, savedB_ = 0;
  int dragRow_ = -1;

  // A press on a tile: a click, or a drag once the pointer moved far enough.
  int pressTile_ = -1;
  QPointF pressAt_;
  QPointF dragAt_;
  bool dragging_ = false;

  // The macro page.
  macro::MacroEditorModel macro_;
  std::optional<int64_t> macroMemoryFree_;
  bool macroEdited_ = false;  // the page changed the macro: accepting stores it
  std::unique_ptr<QTemporaryDir> macroDir_;
  int listTop_ = 0;
  WheelSpeed listWheel_;
  int pressRow_ = -1;
  QPointF rowPressAt_;
  bool rowDragging_ = false;
  int dropRow_ = -1;
  int capture_ = 0;  // 1 key, 2 mouse button
  int64_t keyDownMs_ = 0;
  QElapsedTimer captureClock_;
  bool optionFlag_ = false;
  int delayMs_ = 10;
  FileChooser fileChooser_;
  QString macroMessage_;
  bool touching_ = false;
  qreal touchStartY_ = 0;
  int touchStartTop_ = 0;
};

}  // namespace qkal::ui
