/*
 * Decides for each progress report whether a background log entry is due: timing restarts when the
 * batch changes, entries come at most once per interval, and a finished batch adds one final entry
 * only if it logged before.
 */
#include "app/ProgressHeartbeat.h"

#include "common/RunProgress.h"

namespace tervano {

std::optional<QString> ProgressHeartbeat::entryFor(const RunProgress& progress) {
    if (progress.batchIndex != batchIndex_ || progress.batchNumber != batchNumber_) {
        batchIndex_ = progress.batchIndex;
        batchNumber_ = progress.batchNumber;
        lastEntry_ = std::chrono::milliseconds(0);
        anyEntry_ = false;
    }
    if (progress.finished) {
        if (!anyEntry_) {
            return std::nullopt;
        }
        anyEntry_ = false; // one final entry
        return progress.logEntryText();
    }
    // With a 5-minute interval, a batch finishing at 4 minutes elapsed never logs, since
    // lastEntry_ starts at zero.
    if (progress.elapsed - lastEntry_ < interval_) {
        return std::nullopt;
    }
    lastEntry_ = progress.elapsed;
    anyEntry_ = true;
    return progress.logEntryText();
}

} // namespace tervano
