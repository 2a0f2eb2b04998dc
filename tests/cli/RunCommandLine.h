#pragma once
// Runs one qkalctl command line in-process, through the commands a test registers, and returns
// what it printed on standard output. Like qkalctl, it saves the simulated mouse's memory when the
// command has run or failed, and not after a usage error.
#include <CLI/CLI.hpp>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliContext.h"

namespace qkal::cli::testing {

inline std::string runCommandLine(CliContext& ctx, const std::function<void(CLI::App&)>& registerCommands,
                                  const std::vector<std::string>& args) {
  CLI::App app;
  registerCommands(app);
  std::vector<const char*> argv{"qkalctl"};
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  struct RestoreCout {
    std::streambuf* old;
    ~RestoreCout() { std::cout.rdbuf(old); }
  } restore{std::cout.rdbuf(out.rdbuf())};
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError&) {
    throw;
  } catch (const UsageError&) {
    throw;
  } catch (...) {
    ctx.finish();
    throw;
  }
  ctx.finish();
  return out.str();
}

}  // namespace qkal::cli::testing
