// qkalctl: the command-line front end on the same core as the window.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#include "cli/CliContext.h"
#include "cli/Commands.h"

int main(int argc, char** argv) {
  using namespace qkal::cli;
  CLI::App app{"qkalctl - configure KORVEN Q-KAL10/20 mice from the command line"};
  app.set_version_flag("--version", std::string("qkalctl ") + QKAL_VERSION);
  app.require_subcommand(1);

  CliContext ctx;
  if (const char* env = std::getenv("QKAL_SIMULATE")) ctx.simulate = env;
  if (const char* env = std::getenv("QKAL_TRACE")) ctx.traceFile = env;
  app.add_option("--simulate", ctx.simulate, "Use simulated mice instead of real ones (e.g. long64 or short9;long64)");
  app.add_option("--trace", ctx.traceFile, "Append every HID operation to FILE");
  app.add_option("--lang", ctx.languageId, "Language section of language.ini (1033 English, 1041 Japanese)");
  app.add_option("--device", ctx.device,
                 "The mouse to act on when several are attached: its index in `qkalctl list`, its path or its "
                 "serial number (default: the first listed)");

  registerAllCommands(app, ctx);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  } catch (const UsageError& e) {
    std::cerr << "qkalctl: " << e.what() << "\n";
    return 2;
  } catch (const CommandError& e) {
    ctx.finish();
    std::cerr << "qkalctl: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    ctx.finish();
    std::cerr << "qkalctl: " << e.what() << "\n";
    return 1;
  }
  ctx.finish();
  return 0;
}
