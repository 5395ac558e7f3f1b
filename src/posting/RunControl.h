#pragma once

#include <QString>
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
    int pauseAfter(int attempt) const;
};

// The points of a posting run at which something outside may hold it: before each MYOB commit
// ("table|key"), before a batch is acknowledged and archived, and before its run record goes
// (both with the batch file name).
enum class HoldPoint { BeforeCommit, BeforeDisposal, BeforeRecordRemoval };

// What steers a posting run from outside the posting: the stop request (a signal, the window
// closing), the retries of locked transactions, and a hold at the points above, which the
// program leaves empty (tests hold a run there to stop it or change its folders at exactly
// that point).
struct RunControl {
    using Hold = std::function<void(HoldPoint point, const QString& what)>;

    std::function<bool()> stopRequested;
    LockRetryPolicy lockRetries;
    Hold hold;

    bool isStopRequested() const { return stopRequested && stopRequested(); }
    void holdAt(HoldPoint point, const QString& what) const {
        if (hold) {
            hold(point, what);
        }
    }
    // Throws RunStopRequested when a stop was asked for; call it only where no MYOB
    // transaction is open.
    void stopIfRequested() const;
    // Waits the pause after a locked try, keeping the window painted; a stop asked for during
    // the wait ends it at once (the transaction has been rolled back already).
    void pauseAfterLock(int attempt, UserInterface& ui) const;
};

} // namespace tervano
