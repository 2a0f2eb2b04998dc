#pragma once
// The macro editor window ("Macro Editor"): created hidden at start-up and kept for the whole run.
//
// Left, the library: the macros in the mouse's memory and the macro files of the Favorite tree;
// selecting one opens it. Right, the instruction list with "-- End --", the macro's name and run
// mode, recording (Record / Stop and the hotkey), the tool buttons (insert a captured event, a
// wait or a movement, delete, cut, copy, paste, undo, redo, select all, clear), the record
// options, the macro's size and the free macro memory. Below, new, load, save and save as.
//
// Everything the user does is an operation of MacroEditorModel; the window only shows the model
// and asks for what an operation needs (a file name, a value). It never talks to the mouse:
// writes into a slot and reads from one run through the store runner on the device thread and
// come back to the window thread when they end.
//
// Recording listens to the global input capture while the window is shown. Where none starts,
// the window's own key and mouse events feed the recorder, and a line says so.
#include <QtCore/QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "macro/MacroEditorModel.h"
#include "macro/MacroListItem.h"
#include "macro/MacroStoreInterface.h"
#include "platform/clock/Clock.h"
#include "settings/Strings.h"
#include "ui/skin/SkinWindow.h"

class QLineEdit;

namespace qkal::macro {
class MacroLibrary;
}
// Forward declared: the capture's header has a member named like Qt's "emit" keyword, so it is
// included only where that keyword is switched off around it.
namespace qkal::platform {
class InputCapture;
struct InputEvent;
}  // namespace qkal::platform

namespace qkal::ui {

class MacroInstructionList;

class MacroEditorWindow : public SkinWindow {
  Q_OBJECT
 public:
  // Makes the global capture; null with the reason in `error` when none works here.
  using CaptureFactory = std::function<std::unique_ptr<platform::InputCapture>(std::string& error)>;
  // Runs a job with the mouse's macro store on the device thread; false when there is no mouse
  // (the job is not run).
  using StoreJob = std::function<void(macro::MacroStore&)>;
  using StoreRunner = std::function<bool(StoreJob job)>;

  // Item indices.
  enum Item : int {
    Close,
    Minimise,
    Record,
    Stop,
    Hotkey,
    Mode,
    InsertEvent,
    InsertDelay,
    InsertMove,
    Delete,
    Cut,
    Copy,
    Paste,
    Undo,
    Redo,
    SelectAll,
    Clear,
    RecordIntervals,
    ClickPositions,
    CursorTrack,
    Track50,
    Track200,
    New,
    Load,
    Save,
    SaveAs,
    SaveToLibrary,
    WriteToMouse,
    ItemCount
  };

  MacroEditorWindow(const settings::StringTable& strings, macro::MacroLibrary* library,
                    const platform::Clock& clock = platform::systemClock(), QWidget* parent = nullptr);
  ~MacroEditorWindow() override;

  // ---- set up by the program (before the window shows) ----
  void setCaptureFactory(CaptureFactory factory) { captureFactory_ = std::move(factory); }
  void setStoreRunner(StoreRunner runner) { storeRunner_ = std::move(runner); }
  // The recording hotkey as a key code (set.ini's "hotkey").
  void setHotkey(uint32_t keyCode);
  void setLanguageId(int id) { languageId_ = id; }

  macro::MacroEditorModel& model() { return model_; }
  const macro::MacroEditorModel& model() const { return model_; }
  MacroInstructionList* list() const { return list_; }
  QLineEdit* nameEdit() const { return nameEdit_; }

  // ---- opening a macro (the main window, the macro list and the button dialog) ----
  // Loads a ".mf" file into the editor and shows the window; false (a message says why) when the
  // file cannot be read.
  bool openMacro(const QString& path);
  // Opens a library node: a macro file is loaded, a macro of the mouse's memory is read from its
  // slot on the device thread. False for a node that holds no macro.
  bool loadFromLibrary(const macro::MacroListItem& node);
  // Shows the window and brings it to the front.
  void showEditor();

  // ---- the commands, as the buttons run them (public for tests and tools) ----
  void runCommand(Item item);
  // Save: to the file or slot the macro came from; a macro from nowhere asks for a name and goes
  // into the library.
  void save();
  // Writes the macro to `path`, which becomes its file.
  bool saveAs(const QString& path);
  // Saves the macro under `name` into the library's Favorite root.
  bool saveToLibrary(const QString& name);
  // Writes the macro into `slot` of the mouse on the device thread (no question asked).
  bool writeToSlot(int slot);
  // Reads `slot` into the editor on the device thread.
  bool readFromSlot(int slot);
  // Asks the store for the free memory (when the window opens and after a store operation).
  void refreshFreeMemory();
  // The library changed (a load of the mouse, a save): rebuilds the library panel.
  void refreshLibrary();

  // ---- state ----
  // The line under the recording buttons: the recorder's status, the window-only note, "error".
  QString statusLine() const { return statusLine_; }
  // A global capture runs (false: the window-only fallback or none).
  bool captureGlobal() const;
  bool windowOnlyCapture() const { return windowOnly_; }
  bool storeBusy() const { return storeBusy_; }
  // The rows of the library panel.
  const std::vector<macro::MacroListItem>& libraryRows() const { return libraryRows_; }
  // The time from a captured event's arrival to its items being in the list (benchmark).
  int64_t lastCaptureToListNs() const { return lastCaptureToListNs_; }

 signals:
  // The user chose a new recording hotkey: set.ini should store it.
  void hotkeyChanged(uint32_t keyCode);
  // A macro file was written (the library and the main window follow).
  void macroFileSaved(const QString& path);
  // A slot of the mouse was written or read; `ok` says whether it worked.
  void storeFinished(bool ok);

 protected:
  void onItemClicked(int index) override;
  void paintFixedArt(QPainter& painter) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool pressOnEmpty(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void buildItems();
  // Updates the texts, ticks and enabled states from the model and repaints what changed.
  void refresh(bool followCursor = true);
  void applyRecorder(const macro::RecorderOutput& out);
  void startCapture();
  void stopCapture();
  // A captured event arrived on the window thread.
  void onCaptured(const platform::InputEvent& event, int64_t arrivedNs);
  // The window-only capture: one of the editor's own key or mouse events.
  bool feedOwnEvent(QEvent* event);
  bool overRecordControls(QPoint global) const;
  void editItem(int row);
  void insertMoveDialog();
  // "Save changes in macro '%s' ?" before the macro is replaced, when it holds unsaved work.
  bool offerToSave();
  void showMessage(const QString& text);
  bool askYesNo(const QString& question);
  QString askName(const QString& prompt, const QString& initial, int maxLength);
  void openFileDialog();
  void saveAsDialog();
  void writeToSelectedSlot();
  void startStoreJob(StoreJob job);
  // Library panel.
  QRect libraryRect() const;
  int libraryRowAt(QPoint point) const;
  void paintLibrary(QPainter& painter);
  void paintStatus(QPainter& painter);
  QString text(settings::StringFamily family, size_t index = 0) const;

  const settings::StringTable& strings_;
  macro::MacroLibrary* library_;
  const platform::Clock& clock_;
  macro::MacroEditorModel model_;
  MacroInstructionList* list_;
  QLineEdit* nameEdit_;
  int languageId_ = 0;

  CaptureFactory captureFactory_;
  StoreRunner storeRunner_;
  std::unique_ptr<platform::InputCapture> capture_;
  // The recorder wants events (read on the capture's thread, which drops the others).
  std::shared_ptr<std::atomic<bool>> listening_ = std::make_shared<std::atomic<bool>>(false);
  bool windowOnly_ = false;
  bool captureFailed_ = false;
  QString statusLine_;
  QTimer statusTimer_;
  int64_t lastCaptureToListNs_ = 0;

  // Device jobs.
  std::shared_ptr<macro::MacroProgress> progress_ = std::make_shared<macro::MacroProgress>();
  bool storeBusy_ = false;
  QTimer progressTimer_;

  std::vector<macro::MacroListItem> libraryRows_;
  int libraryFirst_ = 0;
  int librarySelected_ = -1;
};

}  // namespace qkal::ui
