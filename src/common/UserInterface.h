#pragma once

#include <QString>

namespace tervano {

struct RunProgress;

// The one way the engine talks to the person using the program. The window answers with
// dialogs and its progress window; background mode writes the background log instead (a
// question takes no action there, and progress does nothing but for a run's progress, which
// goes into the log now and then); tests record what was said.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    virtual void showInformation(const QString& text) = 0;
    virtual void showError(const QString& text) = 0;
    // Yes/No question. Background mode logs backgroundText (the question when empty) and
    // answers No, so that no action is taken.
    virtual bool askYesNo(const QString& question, const QString& backgroundText = {}) = 0;
    // An entry only background mode keeps (run start and end, batch lines); the window
    // shows these through its grid instead.
    virtual void addToBackgroundLog(const QString& text) = 0;

    // The progress operations; all of them do nothing while no window is shown.
    virtual void showProgress(const QString& caption, int maximum, bool cancellable) = 0;
    virtual void showWait(const QString& caption) = 0;
    // Moves the bar; false once the user has cancelled a cancellable progress.
    virtual bool stepProgress(int position) = 0;
    virtual void setProgressCaption(const QString& caption, bool withHint) = 0;
    virtual void hideProgress() = 0;
    // Where a posting run is in its batch: the window shows it beside the module bar, a
    // background run writes it into its log now and then while a long batch posts.
    virtual void showRunProgress(const RunProgress& progress) = 0;
    // Lets the window repaint and take keys during long work on the one thread.
    virtual void pumpEvents() = 0;

    // Requests to the window: make "Configuration Settings" the active tab; end the program
    // when control returns to the event loop.
    virtual void showSettingsTab() = 0;
    virtual void requestQuit() = 0;

    virtual bool isBackground() const = 0;
};

} // namespace tervano
