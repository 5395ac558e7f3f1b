#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace tervano {

// Where a posting run is in the batch it posts: what the window shows beside the module bar
// and what a background run writes into its log while a long batch posts. A plain value, so
// that it can be handed from the thread that posts to the one that shows it.
struct RunProgress {
    QString batchNumber;
    int batchIndex = 0; // counted from 1
    int batchCount = 0;
    int total = 0;  // the batch's transactions
    int done = 0;   // of them handled: posted, found in MYOB already or refused
    int posted = 0; // of them posted
    std::chrono::milliseconds elapsed{0}; // since the batch's posting began
    // Both known once there is enough history; timeLeft also needs a rate above nought.
    std::optional<double> perMinute;
    std::optional<std::chrono::milliseconds> timeLeft;
    bool finished = false; // the batch's posting has ended; nothing follows for it

    // "Batch 2 of 5"
    QString batchPlaceText() const;
    // "Batch No: 12: 4,210 of 50,000 transactions posted, about 1 h 20 min left"
    QString logEntryText() const;
    // "4,210 of 50,000 transactions done, 312 a minute, about 1 h 20 min left", or "time left
    // after the first minute" in place of the rate and time while the history is short.
    QString windowText() const;
};

// A count with thousands grouped by commas ("50,000"), as the log and the window show counts.
QString groupedCount(int count);
// "1 transaction", "4,210 transactions".
QString transactionsText(int count);
// The time left in "about" words, rounded by its size: "less than a minute left", "about
// 7 min left", "about 25 min left" (to 5 minutes), "about 1 h 20 min left" (to 10 minutes),
// "about 14 h left" (to the hour from 10 hours on).
QString timeLeftText(std::chrono::milliseconds left);
// "312 a minute", "2.5 a minute"
QString rateText(double perMinute);

} // namespace tervano
