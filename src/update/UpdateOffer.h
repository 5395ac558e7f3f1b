#pragma once

#include <QString>

namespace tervano {

class UpdateSchedule;
class UpdateSite;
class UpdatePrompts;
class UserInterface;

// What the update dialog offers and does, without its widgets: the days until the next
// automatic check, opening the update's page on the maker's site, and keeping the chosen
// days however the dialog closes.
class UpdateOffer {
public:
    static inline const QString kInvalidAddressMessage =
        QStringLiteral("The update address is not valid");

    UpdateOffer(QString updatePath, UpdateSchedule& schedule, const UpdateSite& site,
                UserInterface& ui, UpdatePrompts& prompts);

    const QString& updatePath() const { return updatePath_; }
    // The days the dialog shows first: the stored UpdateDays, or 14.
    int days() const;
    // "Get update from website": opens the site's address followed by the update path, when
    // that stays on the maker's site; otherwise says that the address is not valid and opens
    // nothing. Returns whether the address was handed to the operating system.
    bool getUpdateFromWebsite();
    // The dialog has closed with days chosen (never below 0): they become UpdateDays and the
    // next automatic check falls on today + days.
    void closed(int days);

private:
    QString updatePath_;
    UpdateSchedule& schedule_;
    const UpdateSite& site_;
    UserInterface& ui_;
    UpdatePrompts& prompts_;
};

} // namespace tervano
