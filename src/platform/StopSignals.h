#pragma once

#include <QObject>

class QSocketNotifier;

namespace tervano {

// SIGTERM (a scheduler's stop or time-out) and SIGINT (Ctrl+C) as a request to stop, the Qt
// way: the handler only sets a flag and writes a byte into a pipe, whose read end a
// QSocketNotifier watches, so that stopRequested is emitted from the event loop. A busy run
// does not return to the loop in time, so it polls requested() at its safe points.
//
// The handler's state lives in the process, as signal handling itself does: at most one
// instance may exist. Elsewhere than on Unix nothing is installed.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // (Re)installs the handlers. Call it again after anything that installs its own, such as
    // the embedded database engine when it starts.
    void install();
    // Whether a stop was asked for; safe to call at any time.
    bool requested() const;
    // A stop request from outside the handlers (another library that caught the signal
    // first); does only what a signal handler may, so any thread can call it.
    static void requestFromAnyThread();

Q_SIGNALS:
    void stopRequested();

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tervano
