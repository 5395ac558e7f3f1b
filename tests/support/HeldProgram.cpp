// The link's program with the holds a test places through the environment, for tests that need
// a background run held in a process of its own (to kill it, or to start another beside it, at
// exactly that point): TERVANOMYOB_TEST_PAUSE_BEFORE_COMMIT, _BEFORE_DISPOSAL and
// _BEFORE_RECORD_REMOVAL each name a marker file. There the run writes the marker with what it
// is at ("table|key" before a commit, else the batch file name) and waits while the file
// exists, a minute at most.

#include "Program.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>

namespace {

QString markerFor(tervano::HoldPoint point) {
    switch (point) {
    case tervano::HoldPoint::BeforeCommit:
        return qEnvironmentVariable("TERVANOMYOB_TEST_PAUSE_BEFORE_COMMIT");
    case tervano::HoldPoint::BeforeDisposal:
        return qEnvironmentVariable("TERVANOMYOB_TEST_PAUSE_BEFORE_DISPOSAL");
    case tervano::HoldPoint::BeforeRecordRemoval:
        return qEnvironmentVariable("TERVANOMYOB_TEST_PAUSE_BEFORE_RECORD_REMOVAL");
    }
    return {};
}

void holdAt(tervano::HoldPoint point, const QString& what) {
    const QString marker = markerFor(point);
    if (marker.isEmpty()) {
        return;
    }
    // Renamed into place whole, so that the test never reads a marker half written.
    QSaveFile file(marker);
    if (!file.open(QIODevice::WriteOnly) || file.write(what.toUtf8()) < 0 || !file.commit()) {
        return;
    }
    constexpr int kSliceMs = 20;
    constexpr int kLongestHoldMs = 60000;
    for (int waited = 0; waited < kLongestHoldMs && QFile::exists(marker); waited += kSliceMs) {
        QThread::msleep(kSliceMs);
    }
}

} // namespace

int main(int argc, char** argv) {
    tervano::ProgramHooks hooks;
    hooks.hold = &holdAt;
    return tervano::runProgram(argc, argv, hooks);
}
