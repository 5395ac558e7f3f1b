#pragma once

#include <functional>

namespace tervano {

class DialogUserInterface;
class MainWindow;

// Called once with the main window and the dialogs' interface just before the window first
// shows (the screenshot tool adds its tour here).
using WindowReady = std::function<void(MainWindow&, DialogUserInterface&)>;

// The whole program: the first argument picks the run mode, BACKGROUND without a display, any
// other the window. Returns the exit status.
int RunProgram(int argc, char** argv, const WindowReady& beforeShow = {});

} // namespace tervano
