#pragma once
// The start-up of qkal-config: command line, folders, language, single instance, fonts and
// pictures, the device link, the macro library, the hidden macro editor, the main window and
// its controller; then the event loop, and the orderly end.
namespace qkal::app {

// Runs the program; returns the process exit code.
int runApplication(int argc, char** argv);

}  // namespace qkal::app
