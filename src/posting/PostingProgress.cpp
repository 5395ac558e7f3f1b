/*
 * Turns the running counts of a posting batch into progress reports for the user interface.
 * ProgressEstimator keeps a deque of timed samples, thinned to about one per sixtieth of its
 * history and pruned so that the front sits at or before the history's start. Its rate is the
 * count gained from that front sample to the latest one, per minute. PostingProgress resets per
 * batch in setBatchPlace and starts the estimator in beginBatch. It then passes update and
 * endBatch through note, which clamps the counts, and send, which adds rate and time left and
 * hands the RunProgress on. Calls before beginBatch or after endBatch are ignored.
 */
#include "posting/PostingProgress.h"

#include "common/UserInterface.h"

#include <algorithm>
#include <cmath>

namespace tervano {

namespace {

// Moments kept per history: enough for a rate that follows a change within the history's
// sixtieth, few enough for a job of any length.
constexpr int kSamplesPerHistory = 60;

} // namespace

ProgressEstimator::ProgressEstimator(std::chrono::milliseconds history)
    : history_(std::max(history, std::chrono::milliseconds(1))) {}

void ProgressEstimator::start(TimePoint now, int total) {
    started_ = now;
    total_ = total;
    latest_ = {now, 0};
    samples_.assign(1, latest_);
}

void ProgressEstimator::note(TimePoint now, int done) {
    latest_ = {now, std::max(done, latest_.done)};
    // A sample is kept only when a sixtieth of the history has passed since the last kept one
    // (every second with the default minute), while latest_ follows every note.
    if (now - samples_.back().at >= history_ / kSamplesPerHistory) {
        samples_.push_back(latest_);
    }
    // The first sample kept is the last one at or before the history's start.
    while (samples_.size() > 1 && samples_[1].at <= now - history_) {
        samples_.pop_front();
    }
}

std::optional<double> ProgressEstimator::perMinute() const {
    // No rate until a whole history has passed since start, so the first minute's burst by default
    // gives no estimate.
    if (latest_.at - started_ < history_) {
        return std::nullopt;
    }
    const Sample& from = samples_.front();
    const std::chrono::duration<double, std::ratio<60>> span = latest_.at - from.at;
    if (span.count() <= 0) {
        return std::nullopt;
    }
    return (latest_.done - from.done) / span.count();
}

std::optional<std::chrono::milliseconds> ProgressEstimator::timeLeft() const {
    const std::optional<double> rate = perMinute();
    if (!rate || *rate <= 0) {
        return std::nullopt;
    }
    // Done past total counts as nothing left. Example: total 100, done 40, 20 per minute gives 60
    // / 20 = 3 minutes, 180000 ms.
    const int left = std::max(total_ - latest_.done, 0);
    return std::chrono::milliseconds(std::llround(left / *rate * 60'000.0));
}

PostingProgress::PostingProgress(UserInterface& ui, Options options)
    : ui_(ui), options_(std::move(options)), estimator_(options_.history) {
    if (!options_.clock) {
        options_.clock = [] { return std::chrono::steady_clock::now(); };
    }
}

void PostingProgress::setBatchPlace(int index, int count) {
    progress_ = RunProgress{};
    progress_.batchIndex = index;
    progress_.batchCount = count;
    posting_ = false;
}

void PostingProgress::beginBatch(const QString& batchNumber, int total) {
    progress_.batchNumber = batchNumber;
    progress_.total = std::max(total, 0);
    progress_.done = 0;
    progress_.posted = 0;
    progress_.finished = false;
    batchStarted_ = options_.clock();
    estimator_.start(batchStarted_, progress_.total);
    posting_ = true;
    send(batchStarted_, false);
}

void PostingProgress::update(int done, int posted) {
    if (!posting_) {
        return;
    }
    const auto now = options_.clock();
    note(now, done, posted);
    // Notes closer than updateEvery to the last report update the counts but are not shown; 250 ms
    // allows four reports a second.
    if (now - lastSent_ >= options_.updateEvery) {
        send(now, false);
    }
}

void PostingProgress::endBatch(int done, int posted) {
    if (!posting_) {
        return;
    }
    const auto now = options_.clock();
    note(now, done, posted);
    posting_ = false;
    send(now, true);
}

void PostingProgress::note(TimePoint now, int done, int posted) {
    // A transaction tried again, or one counted twice by a refusal, must not move the count
    // past the batch or back.
    progress_.done = std::clamp(done, progress_.done, std::max(progress_.total, progress_.done));
    progress_.posted = std::max(posted, progress_.posted);
    progress_.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - batchStarted_);
    estimator_.note(now, progress_.done);
}

void PostingProgress::send(TimePoint now, bool finished) {
    lastSent_ = now;
    progress_.finished = finished;
    progress_.perMinute = estimator_.perMinute();
    progress_.timeLeft = estimator_.timeLeft();
    ui_.showRunProgress(progress_);
}

} // namespace tervano
