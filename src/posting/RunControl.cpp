/*
 * Spreads the lock-retry span over pauses that grow with each try, then waits one pause out in
 * short slices. While waiting it pumps window events and raises RunStopRequested as soon as a stop
 * is asked for.
 */
#include "posting/RunControl.h"

#include "common/UserInterface.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace tervano {

int LockRetryPolicy::pauseAfter(int attempt) const {
    // Pauses 1, 2, ... tries-1 parts of the span.
    const int pauses = std::max(tries - 1, 1);
    const int parts = pauses * (pauses + 1) / 2;
    // With 3 tries and 10000 ms there are 2 pauses and 3 parts of 3333 ms, so attempt 1 waits 3333
    // ms and attempt 2 waits 6666 ms; integer division drops the remainder, and a negative span
    // gives no pause.
    return std::max(spanMs, 0) / parts * std::clamp(attempt, 1, pauses);
}

void RunControl::stopIfRequested() const {
    if (isStopRequested()) {
        throw RunStopRequested{};
    }
}

void RunControl::pauseAfterLock(int attempt, UserInterface& ui) const {
    constexpr int kSliceMs = 50;
    const int pauseMs = lockRetries.pauseAfter(attempt);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < pauseMs) {
        ui.pumpEvents();
        stopIfRequested();
        // Sleeps at most 50 ms at a time, so a stop request or a repaint waits no longer than one
        // slice.
        QThread::msleep(static_cast<unsigned long>(
            std::min<qint64>(kSliceMs, std::max<qint64>(pauseMs - waited.elapsed(), 0))));
    }
    // Also reached when the pause is 0, so a stop requested before the wait still ends the run
    // here.
    stopIfRequested();
}

} // namespace tervano
