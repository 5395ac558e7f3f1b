#pragma once

#include "common/UserInterface.h"

#include <QString>

namespace tervano {

// The progress window of one step: shown when the step begins, hidden however it is left
// (an error, a stop request, a return from the middle).
class ScopedProgress {
public:
    // A wait message without a bar.
    ScopedProgress(UserInterface& ui, const QString& waitCaption) : ui_(ui) {
        ui_.showWait(waitCaption);
    }
    // A bar from 0 to maximum.
    ScopedProgress(UserInterface& ui, const QString& caption, int maximum, bool cancellable)
        : ui_(ui) {
        ui_.showProgress(caption, maximum, cancellable);
    }
    ~ScopedProgress() { ui_.hideProgress(); }
    ScopedProgress(const ScopedProgress&) = delete;
    ScopedProgress& operator=(const ScopedProgress&) = delete;

private:
    UserInterface& ui_;
};

} // namespace tervano
