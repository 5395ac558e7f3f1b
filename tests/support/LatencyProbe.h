#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace tervano::test {

// How promptly a thread answers input: from a thread of its own it posts an event every
// interval to an object of the measured thread (the window's) and notes, for each, the time
// from posting to handling, with the phase the program was in when it was handled. A thread
// that stops answering for a second shows one event a second late and the ones behind it.
class LatencyProbe final : public QObject {
public:
    struct Sample {
        QString phase;
        double milliseconds = 0;
    };

    explicit LatencyProbe(std::function<QString()> phase, int intervalMs = 10)
        : phase_(std::move(phase)), intervalMs_(intervalMs) {
        clock_.start();
    }
    ~LatencyProbe() override { stop(); }

    void start() {
        posting_ = true;
        poster_ = std::thread([this] {
            while (posting_) {
                QCoreApplication::postEvent(this, new Stamp(clock_.nsecsElapsed()));
                std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs_));
            }
        });
    }
    // Stops posting and waits for the events still on their way.
    void stop() {
        if (!posting_.exchange(false)) {
            return;
        }
        poster_.join();
        QCoreApplication::sendPostedEvents(this, kStampType);
    }

    QList<Sample> samples() const {
        const std::lock_guard lock(mutex_);
        return samples_;
    }
    double longestMilliseconds() const {
        double longest = 0;
        for (const Sample& sample : samples()) {
            longest = std::max(longest, sample.milliseconds);
        }
        return longest;
    }
    // Per phase: count, median, 99th percentile and longest, in milliseconds.
    QString distribution() const {
        QMap<QString, QList<double>> byPhase;
        for (const Sample& sample : samples()) {
            byPhase[sample.phase].append(sample.milliseconds);
            byPhase[QStringLiteral("(all phases)")].append(sample.milliseconds);
        }
        QString text;
        for (auto it = byPhase.begin(); it != byPhase.end(); ++it) {
            QList<double> values = it.value();
            std::sort(values.begin(), values.end());
            const auto at = [&values](double share) {
                return values.at(std::min<qsizetype>(
                    values.size() - 1,
                    static_cast<qsizetype>(share * static_cast<double>(values.size()))));
            };
            text += QStringLiteral("%1: %2 events, median %3 ms, 99th percentile %4 ms, longest "
                                   "%5 ms\n")
                        .arg(it.key())
                        .arg(values.size())
                        .arg(at(0.5), 0, 'f', 1)
                        .arg(at(0.99), 0, 'f', 1)
                        .arg(values.last(), 0, 'f', 1);
        }
        return text;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != kStampType) {
            return QObject::event(event);
        }
        const qint64 posted = static_cast<Stamp*>(event)->posted;
        const Sample sample{phase_ ? phase_() : QString(),
                            static_cast<double>(clock_.nsecsElapsed() - posted) / 1e6};
        const std::lock_guard lock(mutex_);
        samples_.append(sample);
        return true;
    }

private:
    static constexpr QEvent::Type kStampType = static_cast<QEvent::Type>(QEvent::User + 730);
    struct Stamp final : QEvent {
        explicit Stamp(qint64 at) : QEvent(kStampType), posted(at) {}
        qint64 posted;
    };

    std::function<QString()> phase_;
    int intervalMs_;
    QElapsedTimer clock_;
    std::atomic<bool> posting_{false};
    std::thread poster_;
    mutable std::mutex mutex_;
    QList<Sample> samples_;
};

} // namespace tervano::test
