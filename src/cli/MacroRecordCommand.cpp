// qkalctl macro record FILE.mf: the recorder fed by the global input capture, for a fixed time or
// until the recording hotkey, written as a macro file.
#include "cli/MacroRecordCommand.h"

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "cli/CommandWords.h"
#include "macro/CaptureInput.h"
#include "macro/MacroFile.h"
#include "macro/Recorder.h"
#include "platform/clock/Clock.h"
#include "platform/input/CaptureChoice.h"
#include "settings/SettingsFile.h"

namespace qkal::cli {
namespace {

namespace fs = std::filesystem;

struct RecordArgs {
  std::string file;
  std::string name;
  std::string mode = "once";
  double duration = 0;  // seconds; 0: until the hotkey
  bool untilHotkey = false;
  bool noDelays = false;
  bool clickPositions = false;
  int cursorTrack = 0;  // 0: off, else the interval in ms
  std::string dataDir;
};

// The recording hotkey from set.ini in the user's data folder; F10 without one.
uint32_t hotkeyFor(const CliContext& ctx, const std::string& dataDir) {
  const fs::path file = userDataFolderFor(dataDir) / std::string(settings::kSettingsFileName);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return macro::kDefaultRecordHotkey;
  const auto prefs = settings::LoadPreferences(file, cliStrings(ctx), settings::ExecutableNames{});
  return static_cast<uint32_t>(prefs.hotkey);
}

// What the capture thread and the waiting command share.
struct Session {
  std::mutex mutex;
  std::condition_variable ended;
  bool hotkeyPressed = false;
  std::vector<macro::MacroItem> items;
  // Keys and buttons pressed since the start: the release of one held before the start (the
  // Enter that started the command) is not part of the macro.
  std::set<uint32_t> keysDown;
  std::set<int> buttonsDown;
};

void runRecord(const CliContext& ctx, const RecordArgs& args) {
  if (!macro::HasMacroFileExtension(args.file)) throw UsageError("FILE must end in .mf");
  const auto mode = runModeFromWord(args.mode);
  if (!mode) throw UsageError("--mode must be once, loop or fire, not '" + args.mode + "'");
  if (args.duration < 0 || args.duration > 24 * 3600) throw UsageError("--duration must be 0 to 86400 seconds");

  macro::RecorderOptions options;
  options.hotkey = hotkeyFor(ctx, args.dataDir);
  options.recordDelays = !args.noDelays;
  options.recordClickPositions = args.clickPositions;
  options.recordCursorTrack = args.cursorTrack != 0;
  if (args.cursorTrack != 0) options.trackIntervalMs = args.cursorTrack;
  macro::Recorder recorder(options);

  platform::Clock& clock = platform::systemClock();
  std::string error;
  std::unique_ptr<platform::InputCapture> capture = platform::openGlobalInputCapture(clock, error);
  if (!capture) throw CommandError("cannot record: " + error);

  Session session;
  recorder.startRecording();
  const bool started = capture->start([&](const platform::InputEvent& event) {
    std::lock_guard lock(session.mutex);
    if (session.hotkeyPressed) return;
    if (const auto key = macro::ToKeyEvent(event)) {
      const uint32_t code = macro::KeyCodeOf(*key);
      if (key->down)
        session.keysDown.insert(code);
      else if (session.keysDown.erase(code) == 0)
        return;
    } else if (event.kind == platform::InputEvent::Kind::Button) {
      const int button = static_cast<int>(event.button);
      if (event.down)
        session.buttonsDown.insert(button);
      else if (session.buttonsDown.erase(button) == 0)
        return;
    }
    const macro::RecorderOutput out = macro::FeedRecorder(recorder, event);
    session.items.insert(session.items.end(), out.append.begin(), out.append.end());
    if (recorder.state() != macro::RecorderState::Recording) {
      session.hotkeyPressed = true;
      session.ended.notify_all();
    }
  });
  if (!started) throw CommandError("cannot record: " + capture->error());

  const std::string hotkey = toUtf8(macro::HotkeyName(options.hotkey));
  std::cout << "recording from " << capture->backendName() << " input";
  if (args.duration > 0)
    std::cout << " for " << args.duration << " s (or until " << hotkey << ")";
  else
    std::cout << " until " << hotkey << " is pressed";
  if (!capture->global()) std::cout << " (only input into this program's window)";
  std::cout << std::endl;

  {
    std::unique_lock lock(session.mutex);
    if (args.duration > 0) {
      const auto limit = std::chrono::duration<double>(args.duration);
      session.ended.wait_for(lock, std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit),
                             [&] { return session.hotkeyPressed; });
    } else {
      session.ended.wait(lock, [&] { return session.hotkeyPressed; });
    }
  }
  capture->stop();

  std::vector<macro::MacroItem> items;
  size_t heldKeys = 0;
  {
    std::lock_guard lock(session.mutex);
    items = std::move(session.items);
    heldKeys = session.keysDown.size() + session.buttonsDown.size();
  }
  const std::u16string name = args.name.empty() ? toUtf16(fs::path(args.file).stem().string()) : toUtf16(args.name);
  size_t bytes = 0;
  for (const auto& item : items) bytes += item.bytes().size();
  if (bytes > macro::kMacroFileMaxBytes)
    throw CommandError("the recording has " + std::to_string(bytes) + " bytes, more than a macro file holds (" +
                       std::to_string(macro::kMacroFileMaxBytes) + ")");
  const macro::MacroFileStatus status = macro::SaveMacroFile(args.file, name, static_cast<int32_t>(*mode), items);
  if (status != macro::MacroFileStatus::Ok) throw CommandError(args.file + ": " + std::string(macro::describe(status)));
  std::cout << args.file << ": " << items.size() << " instructions, " << bytes << " bytes\n";
  if (heldKeys > 0)
    std::cerr << "note: " << heldKeys << " key(s) or button(s) were still held when the recording ended; "
              << "the macro presses them without releasing them\n";
}

}  // namespace

void registerMacroRecordCommand(CLI::App& app, CliContext& ctx) {
  CLI::App* macroCmd = commandGroup(app, "macro", "Macro tools");
  auto args = std::make_shared<RecordArgs>();
  CLI::App* cmd = macroCmd->add_subcommand(
      "record", "Record keyboard and mouse input of the whole desktop (X11, else evdev) into a macro file");
  cmd->add_option("file", args->file, "FILE.mf")->required();
  cmd->add_option("--name", args->name, "The macro's name (default: the file name without .mf)");
  cmd->add_option("--mode", args->mode, "Run mode: once, loop or fire")->default_val("once");
  auto* duration = cmd->add_option("--duration", args->duration, "Stop after S seconds (the hotkey also stops)");
  duration->type_name("S");
  auto* until = cmd->add_flag("--until-hotkey", args->untilHotkey,
                              "Stop when the recording hotkey is pressed (the default; set.ini's hotkey, else F10)");
  duration->excludes(until);
  cmd->add_flag("--no-delays", args->noDelays, "Record no waits between the events");
  cmd->add_flag("--click-positions", args->clickPositions, "Record the pointer position with every button event");
  cmd->add_option("--cursor-track", args->cursorTrack, "Record the pointer position at most every 50 or 200 ms")
      ->check(CLI::IsMember({50, 200}))
      ->type_name("MS");
  cmd->add_option("--data-dir", args->dataDir,
                  "User data folder holding set.ini (default $QKAL_DATA_DIR, else Documents/KORVEN Q-KAL10 20/)");
  cmd->callback([&ctx, args] { runRecord(ctx, *args); });
}

}  // namespace qkal::cli
