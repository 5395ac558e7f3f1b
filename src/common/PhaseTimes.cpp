/*
 * Appends timed phase markers to a file named by an environment variable, for benchmarking.
 */
#include "common/PhaseTimes.h"

#include <QFile>
#include <chrono>

namespace tervano {

void notePhase(const QString& phase) {
    const QString path = qEnvironmentVariable("TERVANOMYOB_PHASE_TIMES");
    if (path.isEmpty()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(now).count();
    QFile file(path);
    // The file is opened and closed on each call. If it cannot be opened, the line is dropped
    // without notice.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        return;
    }
    file.write((phase + QLatin1Char('\t') + QString::number(seconds, 'f', 6) + QLatin1Char('\n'))
                   .toUtf8());
}

} // namespace tervano
