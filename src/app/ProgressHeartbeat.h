#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace tervano {

struct RunProgress;

// The progress entries of a background log: while a batch posts, one entry at most every
// interval ("Batch No: 12: 4,210 of 50,000 transactions posted, about 1 h 20 min left"), so that
// an administrator can tell a working run from a hung one; and, for a batch that got any,
// one more with the final count when its posting ends. A batch that posts within the interval
// adds nothing.
class ProgressHeartbeat {
public:
    static constexpr std::chrono::seconds kDefaultInterval = std::chrono::minutes(5);

    explicit ProgressHeartbeat(std::chrono::milliseconds interval = kDefaultInterval)
        : interval_(interval) {}

    // The entry to write for this progress, if one is due.
    std::optional<QString> entryFor(const RunProgress& progress);

private:
    std::chrono::milliseconds interval_;
    QString batchNumber_;
    int batchIndex_ = 0;
    std::chrono::milliseconds lastEntry_{0}; // the batch's elapsed time at its last entry
    bool anyEntry_ = false;                  // for the batch in hand
};

} // namespace tervano
