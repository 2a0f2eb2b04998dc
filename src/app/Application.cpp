#include "app/Application.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppPaths.h"
#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/Controller.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/UiFaceReader.h"
#include "device/DeviceLink.h"
#include "frontend/BackendChoice.h"
#include "host/Autostart.h"
#include "macro/MacroLibrary.h"
#include "platform/lock/ProcessLock.h"
#include "settings/Strings.h"
#include "sim/DeviceSetup.h"
#include "sim/SimHidBackend.h"
#include "ui/MacroEditorWindow.h"
#include "ui/MacroListWindow.h"
#include "ui/MainWindow.h"
#include "ui/skin/SkinPalette.h"

namespace qkal::app {
namespace {

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The part of the start that talks to a running instance only (/close, --status).
int runMessageOnly(const CommandLine& cmd, const QString& socket) {
  if (cmd.close) {
    // With no instance running there is nothing to close.
    if (!socket.isEmpty()) (void)sendInstanceMessage(socket, "CLOSE");
    return 0;
  }
  const auto answer = socket.isEmpty() ? std::nullopt : sendInstanceMessage(socket, "STATUS");
  if (!answer) {
    std::cout << "not running\n";
    return 1;
  }
  std::cout << answer->toStdString() << "\n";
  return 0;
}

// What the window's start reads from files: the language and its texts, and the macro library
// (which keeps a reference to the texts: the object is never moved).
struct StartFiles {
  bool languageNotStored = false;
  int languageId = 0;
  settings::StringTable strings;
  std::optional<macro::MacroLibrary> library;
};

// Plain C++ only: Qt takes the first thread that uses it for its main thread.
std::unique_ptr<StartFiles> readStartFiles(const AppPaths& paths, const std::optional<std::string>& langId) {
  auto files = std::make_unique<StartFiles>();
  // The language given on the command line is stored before it is read back.
  if (langId) files->languageNotStored = !writeLanguage(paths.settingsFile(), *langId);
  files->languageId = readLanguage(paths.settingsFile());
  files->strings = settings::StringTable::load(files->languageId, paths.appFolder / "language.ini");
  files->library.emplace(macro::LibraryPaths{paths.userDataFolder, paths.appFolder}, files->strings);
  files->library->RebuildLibrary();
  return files;
}

}  // namespace

int runApplication(int argc, char** argv) {
#ifdef __GLIBC__
  // Decoded pictures are large blocks that come and go (the picture cache drops what it no longer
  // needs). A fixed threshold keeps every block of 128 KiB or more in a mapping of its own, so a
  // dropped picture goes back to the system instead of staying in the heap; by default glibc
  // raises the threshold after the first such block is freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Each thread that allocates would otherwise get an arena of its own (up to eight per core),
  // each holding on to its freed memory. The window's threads allocate little and seldom at the
  // same time: two arenas are enough.
  mallopt(M_ARENA_MAX, 2);
#endif
  std::vector<std::string> args(argv, argv + argc);
  const CommandLine cmd = parseCommandLine(args, envOrEmpty("QKAL_SIMULATE"), envOrEmpty("QKAL_TRACE"));
  if (cmd.help) {
    std::cout << helpText();
    return 0;
  }
  if (cmd.version) {
    std::cout << "qkal-config " << QKAL_VERSION << "\n";
    return 0;
  }
  const bool messageOnly = cmd.close || cmd.status;
  // "/close" ends the running instance whatever else the command line holds; a start that
  // would open the window does not guess at what a mistyped option meant.
  if (!messageOnly && !cmd.unknown.empty()) {
    for (const std::string& a : cmd.unknown) std::cerr << "qkal-config: unknown option " << a << "\n";
    std::cerr << "Try qkal-config --help.\n";
    return 2;
  }

  // The folders are found here (Qt's standard paths), on the thread that makes the application
  // object. The files the window needs (the language table, the macro library: a few
  // milliseconds) are read on a thread while Qt connects to the display.
  const AppPaths paths = resolveAppPaths();
  std::unique_ptr<StartFiles> files;
  std::exception_ptr filesError;
  std::jthread fileReader;
  if (!messageOnly) {
    fileReader = std::jthread([&files, &filesError, paths, langId = cmd.langId] {
      try {
        files = readStartFiles(paths, langId);
      } catch (...) {
        filesError = std::current_exception();
      }
    });
  }

  std::unique_ptr<QCoreApplication> app;
  if (messageOnly)
    app = std::make_unique<QCoreApplication>(argc, argv);
  else
    app = std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qkal-config"));
  // The desktop entry's name: Wayland compositors and task bars use it to find the icon and to
  // group the window with its menu entry.
  if (!messageOnly)
    QGuiApplication::setDesktopFileName(
        QString::fromUtf8(host::kDesktopId.data(), static_cast<qsizetype>(host::kDesktopId.size())));

  QString socketError;
  const QString socket = instanceSocketPath(&socketError);
  if (messageOnly) {
    // The language given on the command line is stored even when only a message is sent.
    if (cmd.langId && !writeLanguage(paths.settingsFile(), *cmd.langId))
      std::cerr << "qkal-config: cannot write the language to " << paths.settingsFile() << "\n";
    return runMessageOnly(cmd, socket);
  }

  fileReader.join();
  if (filesError) std::rethrow_exception(filesError);
  if (files->languageNotStored)
    std::cerr << "qkal-config: cannot write the language to " << paths.settingsFile() << "\n";
  const int languageId = files->languageId;
  const settings::StringTable& strings = files->strings;
  macro::MacroLibrary& library = *files->library;

  InstanceServer instance;
  // A second start hands its activation token (from the launcher) to the running instance.
  switch (instance.claim(socket, cmd.hide ? QByteArray() : waitMessage(qgetenv("XDG_ACTIVATION_TOKEN")))) {
    case InstanceServer::Claim::Running:
      return 0;  // the running instance shows itself (or, with /hide, nothing happens)
    case InstanceServer::Claim::Failed:
      std::cerr << "qkal-config: no single-instance socket ("
                << (socket.isEmpty() ? socketError : instance.errorString()).toStdString() << "); running anyway\n";
      break;
    case InstanceServer::Claim::First:
      break;
  }
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own dialogs, message boxes and tool tips take the skin's dark colours.
  ui::applySkinPalette(*static_cast<QApplication*>(app.get()));

  // The HID backend: simulated mice in virtual time, or the system's mice.
  std::unique_ptr<platform::VirtualClock> virtualClock;
  platform::Clock* clock = &platform::systemClock();
  if (!cmd.simulate.empty()) {
    virtualClock = std::make_unique<platform::VirtualClock>();
    clock = virtualClock.get();
  }
  frontend::ChosenBackend chosen;
  try {
    chosen = frontend::makeBackend({cmd.simulate, cmd.traceFile}, *clock);
  } catch (const sim::SimSetupError& e) {
    std::cerr << "qkal-config: --simulate: " << e.what() << "\n";
    return 2;
  }
  if (!chosen.traceError.empty())
    std::cerr << "qkal-config: cannot write the trace file " << cmd.traceFile << ": " << chosen.traceError << "\n";

  int code = 0;
  {
    device::DeviceLink link(*chosen.backend, *clock, platform::makeProcessLock(platform::kTransportLockName));
    // The macro editor and the macro list are built on their first opening (they read the library
    // then), so a start that never opens them pays nothing for them. Declared before the
    // controller, the editor outlives it; the list is a child of the main window.
    std::unique_ptr<ui::MacroEditorWindow> editor;
    ui::MainWindow window(strings);
    window.setAppFolder(paths.appFolder);
    window.setLanguageId(languageId);
    // The UI face is read on a thread of its own (the font database is thread-safe; a text drawn
    // while it is being read waits for it). The first frame of a visible start has no text: the
    // face is read once that frame is out, and the version line follows in the next frame. A
    // hidden start reads it at once, ready for the window's first showing.
    UiFaceReader faceReader(window);
    Controller controller(link, strings, window, &library, nullptr, {paths, cmd.hide, true});
    if (cmd.hide) {
      faceReader.start();
    } else {
      window.setWaitingForFace(true);
      QObject::connect(&controller, &Controller::firstFrameShown, &window, [&faceReader] { faceReader.start(); });
    }
    std::unique_ptr<ui::MacroListWindow> macroList;
    // The list opens macros in the editor and follows what the editor saves.
    const auto wireListToEditor = [](ui::MacroListWindow* list, ui::MacroEditorWindow* e) {
      QObject::connect(list, &ui::MacroListWindow::libraryChanged, e, [e] { e->refreshLibrary(); });
      QObject::connect(e, &ui::MacroEditorWindow::macroFileSaved, list, &ui::MacroListWindow::reload);
      // "Load", a double click or a drop onto the editor opens the macro in the editor.
      QObject::connect(list, &ui::MacroListWindow::macroOpened, e,
                       [e](const macro::MacroListItem& node) { e->loadFromLibrary(node); });
      list->acceptDropsOn(e, [e](const macro::MacroListItem& node) { e->loadFromLibrary(node); });
    };

    controller.setMacroEditorFactory([&]() -> QWidget* {
      editor = std::make_unique<ui::MacroEditorWindow>(strings, &library);
      editor->setLanguageId(languageId);
      return editor.get();
    });
    QObject::connect(&instance, &InstanceServer::showRequested, &controller, &Controller::showWindowForSecondStart);
    QObject::connect(&instance, &InstanceServer::closeRequested, &controller, &Controller::requestQuit);
    QObject::connect(&instance, &InstanceServer::reloadRequested, &controller, &Controller::reloadFromOtherProgram);
    instance.setStatusProvider([&controller] { return controller.statusLine(); });
    QObject::connect(&controller, &Controller::finished, app.get(), &QCoreApplication::quit);
    QObject::connect(&window, &ui::MainWindow::macroListRequested, &window, [&] {
      if (!macroList) {
        macroList = std::make_unique<ui::MacroListWindow>(library, strings, &window);
        QObject::connect(&controller, &Controller::libraryChanged, macroList.get(), &ui::MacroListWindow::reload);
        // A macro opened from the list needs the editor: it is built now when it is not yet.
        (void)controller.macroEditor();
        wireListToEditor(macroList.get(), editor.get());
      }
      macroList->showWindow();
    });
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &controller, &Controller::requestQuit);

    controller.start();
    code = app->exec();
    if (!controller.workerEnded()) {
      // A mouse hangs in an exchange: the worker cannot be joined, so the process ends here.
      std::cerr << "qkal-config: the mouse did not answer; ending without waiting for it\n";
      std::fflush(nullptr);
      std::_Exit(1);
    }
  }
  if (chosen.sim) {
    try {
      chosen.sim->saveState();
    } catch (const std::exception& e) {
      std::cerr << "qkal-config: " << e.what() << "\n";
      code = code ? code : 1;
    }
  }
  return code;
}

}  // namespace qkal::app
