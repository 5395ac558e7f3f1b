#pragma once

#include <functional>

namespace tervano {

class UserInterface;

// Thrown at a safe point of a run, between two MYOB transactions, when a stop was asked for.
// Deliberately not a LinkError: no handler of a transaction or module may record it as a
// posting error.
struct RunStopRequested {};

// How often a transaction whose statement MYOB refused with a lock is tried, and the pauses
// between the tries: they grow with each try (1, 2, 3 ... parts) and add up to span.
struct LockRetryPolicy {
    int tries = 3;
    int spanMs = 10000;

    // The pause after the failed try number attempt (counted from 1).
    int PauseAfter(int attempt) const;
};

// What steers a posting run from outside the posting: the stop request (a signal, the window
// closing) and the retries of locked transactions.
struct RunControl {
    std::function<bool()> stopRequested;
    LockRetryPolicy lockRetries;

    bool StopRequested() const { return stopRequested && stopRequested(); }
    // Throws RunStopRequested when a stop was asked for; call it only where no MYOB
    // transaction is open.
    void StopIfRequested() const;
    // Waits the pause after a locked try, keeping the window painted; a stop asked for during
    // the wait ends it at once (the transaction has been rolled back already).
    void PauseAfterLock(int attempt, UserInterface& ui) const;
};

} // namespace tervano
