#pragma once
// The running window program (qkal-config) listens on a local socket in the lock folder for
// one-line messages. Other programs of ours send "RELOAD" after they changed the mouse, so that
// the window reads the mouse again instead of showing (and later writing) what it loaded before.
#include <string>
#include <string_view>

namespace qkal::platform {

// The socket of the running window program: lockDirectory()/qkal-config.instance.
std::string instanceSocketFile();

// Sends `line` (a newline is added) to the running window program and waits at most
// `timeoutMs` for its answer. False when no window program runs or it did not answer; never
// blocks longer than the time-out.
bool sendInstanceLine(std::string_view line, int timeoutMs = 500);

}  // namespace qkal::platform
