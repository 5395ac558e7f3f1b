#pragma once

#include "posting/RunControl.h"

#include <functional>

namespace tervano {

class DialogUserInterface;
class MainWindow;

// Called once with the main window and the dialogs' interface just before the window first
// shows (the screenshot tool adds its tour here).
using WindowReady = std::function<void(MainWindow&, DialogUserInterface&)>;

// What a program built around the link's run adds to it; the link's own program adds nothing.
struct ProgramHooks {
    WindowReady beforeShow;
    // Holds each posting run at its hold points (see RunControl).
    RunControl::Hold hold;
};

// The whole program: the first argument picks the run mode, BACKGROUND without a display, any
// other the window. Returns the exit status.
int runProgram(int argc, char** argv, const ProgramHooks& hooks = {});

} // namespace tervano
