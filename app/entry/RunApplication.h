// The program's whole run, from its arguments to its exit code; main() only
// calls it. A test program calls it too, with hooks to drive the window and
// to see the shutdown.
#pragma once

#include <functional>

class CMainWidget;

struct tagRunHooks {
    // Runs once the main window is shown, just before the event loop.
    std::function<void(CMainWidget& window)> beforeEventLoop;
    // Told the name of each shutdown step after the event loop, once it has run.
    std::function<void(const char* step)> shutdownStep;
};

// As root, refuses an argument the program does not take (RootArguments)
// with one line on standard error and 2, before Qt starts, and gives Qt the
// program's name alone. Relaunches through the elevator and returns 0 when
// the markers ask for it (never as root);
// otherwise shows the splash while the start-up thread runs, then the main
// window with the translators and the style sheet, runs the event loop and
// shuts down. Returns the loop's result, a thrown int, or -1 for any other
// exception.
int RunApplication(int argc, char** argv, const tagRunHooks& hooks = tagRunHooks());
