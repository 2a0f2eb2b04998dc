#include "cli/Commands.h"

#include "cli/AutostartCommand.h"
#include "cli/BackupCommands.h"
#include "cli/ConfigCommands.h"
#include "cli/DeviceCommands.h"
#include "cli/FirmwareCommands.h"
#include "cli/MacroFileCommands.h"
#include "cli/MacroRecordCommand.h"
#include "cli/MacroSlotCommands.h"
#include "cli/MacroTextCommands.h"
#include "cli/TextCommands.h"
#include "cli/WatchCommand.h"

namespace qkal::cli {

void registerAllCommands(CLI::App& app, CliContext& ctx) {
  (void)app;
  (void)ctx;
  // Command groups add their registration call here.
  registerTextCommands(app, ctx);
  registerMacroTextCommands(app, ctx);
  registerMacroFileCommands(app, ctx);
  registerMacroRecordCommand(app, ctx);
  registerDeviceCommands(app, ctx);
  registerConfigCommands(app, ctx);
  registerMacroSlotCommands(app, ctx);
  registerBackupCommands(app, ctx);
  registerFirmwareCommands(app, ctx);
  registerWatchCommand(app, ctx);
  registerAutostartCommand(app, ctx);
}

}  // namespace qkal::cli
