#pragma once

#include "common/DateText.h"

#include <QDate>
#include <functional>

namespace tervano {

class UpdateScheduleStore;

// The schedule of the automatic update check: UpdateDays (days between checks) and
// CheckForUpdateOn (the day of the next check, in the program's date form), both kept as
// text in the store. A store that cannot be written keeps nothing, so the automatic check is
// never due there.
class UpdateSchedule {
public:
    static constexpr int kDefaultDays = 14;
    static inline const QString kUpdateDays = QStringLiteral("UpdateDays");
    static inline const QString kCheckForUpdateOn = QStringLiteral("CheckForUpdateOn");

    // today gives the current date (the system's when not given).
    explicit UpdateSchedule(UpdateScheduleStore& store, DateText dates = DateText(),
                            std::function<QDate()> today = {});

    // Whether the automatic check is due today. Without a stored date (or a store) the next
    // check is scheduled instead and the answer is no; a date that no longer reads is not due
    // and stays as it is.
    bool nextUpdateDue();
    // CheckForUpdateOn := today + the stored UpdateDays (14 when it does not read); days is
    // used, and stored as UpdateDays, only when no UpdateDays is stored yet.
    void setNextUpdateInRegistry(int days);
    void setUpdateDaysInRegistry(int days);
    // The stored UpdateDays, or 14.
    int getUpdateDaysInRegistry() const;

private:
    QDate today() const;

    UpdateScheduleStore& store_;
    DateText dates_;
    std::function<QDate()> today_;
};

} // namespace tervano
