/*
 * Builds the progress texts that a posting run shows and logs from a RunProgress value. Counts go
 * through groupedCount, times through timeLeftText (which rounds by size through roundedTo), and
 * rates through rateText. The member functions put these together into the batch, log and window
 * lines.
 */
#include "common/RunProgress.h"

#include <QLocale>
#include <cmath>

namespace tervano {

namespace {

// Rounds minutes to the nearest multiple of step.
long long roundedTo(long long minutes, long long step) {
    // Integer rounding with halves going up: 23 with step 5 gives (23+2)/5*5 = 25.
    return (minutes + step / 2) / step * step;
}

} // namespace

QString groupedCount(int count) {
    // A fixed US English locale groups with commas whatever the system locale. It is built once,
    // on first use.
    static const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
    return kEnglish.toString(count);
}

QString transactionsText(int count) {
    return groupedCount(count) +
           (count == 1 ? QStringLiteral(" transaction") : QStringLiteral(" transactions"));
}

QString timeLeftText(std::chrono::milliseconds left) {
    const long long seconds = std::max<long long>(left.count(), 0) / 1000;
    if (seconds < 60) {
        return QStringLiteral("less than a minute left");
    }
    // Whole minutes, rounded to the nearest: 90 s gives (90+30)/60 = 2.
    long long minutes = (seconds + 30) / 60;
    if (minutes < 10) {
        return QStringLiteral("about %1 min left").arg(minutes);
    }
    if (minutes < 60) {
        minutes = roundedTo(minutes, 5);
    } else if (minutes < 10 * 60) {
        minutes = roundedTo(minutes, 10);
    } else {
        minutes = roundedTo(minutes, 60);
    }
    // Rounding can carry a value up to the hour: 58 min rounds to 60 and reads "about 1 h left".
    if (minutes < 60) {
        return QStringLiteral("about %1 min left").arg(minutes);
    }
    if (minutes % 60 == 0) {
        return QStringLiteral("about %1 h left").arg(minutes / 60);
    }
    return QStringLiteral("about %1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}

QString rateText(double perMinute) {
    // From 9.95 on, one decimal would read 10.0, so whole numbers take over there.
    if (perMinute < 9.95) {
        static const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
        return kEnglish.toString(perMinute, 'f', 1) + QStringLiteral(" a minute");
    }
    return groupedCount(static_cast<int>(std::lround(perMinute))) + QStringLiteral(" a minute");
}

QString RunProgress::batchPlaceText() const {
    return QStringLiteral("Batch %1 of %2").arg(batchIndex).arg(batchCount);
}

QString RunProgress::logEntryText() const {
    QString text = QStringLiteral("Batch No: %1: %2 of %3 posted")
                       .arg(batchNumber, groupedCount(posted), transactionsText(total));
    if (!finished && timeLeft) {
        text += QStringLiteral(", ") + timeLeftText(*timeLeft);
    }
    return text;
}

QString RunProgress::windowText() const {
    QString text = QStringLiteral("%1 of %2 done").arg(groupedCount(done), transactionsText(total));
    if (finished) {
        return text;
    }
    // Without a rate, no time left is shown, even if one is set.
    if (!perMinute) {
        return text + QStringLiteral(", time left after the first minute");
    }
    text += QStringLiteral(", ") + rateText(*perMinute);
    if (timeLeft) {
        text += QStringLiteral(", ") + timeLeftText(*timeLeft);
    }
    return text;
}

} // namespace tervano
