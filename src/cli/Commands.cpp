#include "cli/Commands.h"

namespace qkal::cli {

void registerAllCommands(CLI::App& app, CliContext& ctx) {
  (void)app;
  (void)ctx;
  // Command groups add their registration call here.
}

}  // namespace qkal::cli
