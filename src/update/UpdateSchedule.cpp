/*
 * Keeps the timing of the automatic update check as two text values in a store and decides whether
 * the check is due. nextUpdateDue reads the stored day, and when there is none it writes one
 * through setNextUpdateInRegistry, so the first call schedules a check instead of running one.
 * Days are converted to and from text with DateText, and the current day comes from an injectable
 * function.
 */
#include "update/UpdateSchedule.h"

#include "platform/UpdateScheduleStore.h"

namespace tervano {

namespace {

// Missing or non-numeric text such as "two" gives 14, while " 7 " gives 7 after trimming; a stored
// 0 or a negative number is returned as it is.
int daysOr14(const std::optional<QString>& text) {
    bool ok = false;
    const int days = text ? text->trimmed().toInt(&ok) : 0;
    return ok ? days : UpdateSchedule::kDefaultDays;
}

} // namespace

UpdateSchedule::UpdateSchedule(UpdateScheduleStore& store, DateText dates,
                               std::function<QDate()> today)
    : store_(store), dates_(std::move(dates)), today_(std::move(today)) {}

QDate UpdateSchedule::today() const {
    // An empty function falls back to the system clock.
    return today_ ? today_() : QDate::currentDate();
}

bool UpdateSchedule::nextUpdateDue() {
    // setNextUpdateInRegistry returns at once on a store that cannot be written, so this call
    // writes nothing there, and the answer is no.
    if (!store_.isWritable()) {
        setNextUpdateInRegistry(kDefaultDays);
        return false;
    }
    const std::optional<QString> stored = store_.value(kCheckForUpdateOn);
    if (!stored) {
        setNextUpdateInRegistry(kDefaultDays);
        return false;
    }
    const QDate due = dates_.parse(*stored);
    // A date that does not parse gives an invalid QDate and is never due; a valid date falls due
    // on the stored day itself.
    return due.isValid() && today() >= due;
}

void UpdateSchedule::setNextUpdateInRegistry(int days) {
    if (!store_.isWritable()) {
        return;
    }
    const std::optional<QString> storedDays = store_.value(kUpdateDays);
    // A stored value takes precedence over the argument: with stored "7" and days 30, the next
    // check is today+7 and UpdateDays stays "7".
    if (storedDays) {
        store_.setValue(kCheckForUpdateOn, dates_.render(today().addDays(daysOr14(storedDays))));
        return;
    }
    store_.setValue(kCheckForUpdateOn, dates_.render(today().addDays(days)));
    store_.setValue(kUpdateDays, QString::number(days));
}

void UpdateSchedule::setUpdateDaysInRegistry(int days) {
    store_.setValue(kUpdateDays, QString::number(days));
}

int UpdateSchedule::getUpdateDaysInRegistry() const {
    return daysOr14(store_.value(kUpdateDays));
}

} // namespace tervano
