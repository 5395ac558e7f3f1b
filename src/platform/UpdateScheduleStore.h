#pragma once

#include <QSettings>
#include <QString>
#include <optional>

namespace tervano {

// Where the update schedule lives: on Windows the key
// HKEY_LOCAL_MACHINE\SOFTWARE\Venmoral Limited\TervanoMYOB (created when missing, values as
// strings); elsewhere the user's native settings of organisation "Venmoral Limited" and
// application "TervanoMYOB" (~/.config/Venmoral Limited/TervanoMYOB.conf on Linux).
class UpdateScheduleStore {
public:
    UpdateScheduleStore();
    UpdateScheduleStore(const UpdateScheduleStore&) = delete;
    UpdateScheduleStore& operator=(const UpdateScheduleStore&) = delete;

    // False when the key cannot be created or written (no rights on HKEY_LOCAL_MACHINE): the
    // values are then neither read nor written.
    bool isWritable() const;

    std::optional<QString> value(const QString& name) const;
    void setValue(const QString& name, const QString& text);

private:
    mutable QSettings settings_;
};

} // namespace tervano
