#pragma once

#include "common/RunProgress.h"

#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace tervano {

class UserInterface;

using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// The rate of a long job over its recent history and the time left at that rate. Fed with the
// count done at moments of a clock the caller owns, so that a test can play an hour in a
// moment.
class ProgressEstimator {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit ProgressEstimator(std::chrono::milliseconds history = std::chrono::minutes(1));

    // A job of total items begins at now, none of them done.
    void start(TimePoint now, int total);
    // done items of the job are done at now (a count that only grows).
    void note(TimePoint now, int done);

    // Items per minute over the last history, once the job has run that long.
    std::optional<double> perMinute() const;
    // The items not done at PerMinute(); none while that is unknown or nought.
    std::optional<std::chrono::milliseconds> timeLeft() const;

private:
    struct Sample {
        TimePoint at;
        int done = 0;
    };

    std::chrono::milliseconds history_;
    TimePoint started_{};
    int total_ = 0;
    Sample latest_;
    // The moments kept for the rate: a handful per history, the first at or before its start.
    std::deque<Sample> samples_;
};

// The progress of a posting run, batch by batch, for the person who waits for it: made from the
// counts of the batch in hand, estimated, and handed to the user interface as a RunProgress
// (at most every updateEvery, and once more when the batch ends).
class PostingProgress {
public:
    struct Options {
        std::chrono::milliseconds history = std::chrono::minutes(1);
        std::chrono::milliseconds updateEvery = std::chrono::milliseconds(250);
        ProgressClock clock; // the steady clock when none
    };

    explicit PostingProgress(UserInterface& ui) : PostingProgress(ui, Options{}) {}
    PostingProgress(UserInterface& ui, Options options);

    // The next batch of the run comes; index counted from 1.
    void setBatchPlace(int index, int count);
    // The batch's posting begins with total transactions to handle.
    void beginBatch(const QString& batchNumber, int total);
    // done transactions of the batch are handled, posted of them posted.
    void update(int done, int posted);
    // The batch's posting has ended with these counts.
    void endBatch(int done, int posted);

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    void note(TimePoint now, int done, int posted);
    void send(TimePoint now, bool finished);

    UserInterface& ui_;
    Options options_;
    ProgressEstimator estimator_;
    RunProgress progress_;
    TimePoint batchStarted_{};
    TimePoint lastSent_{};
    bool posting_ = false;
};

} // namespace tervano
