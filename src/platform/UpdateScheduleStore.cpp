/*
 * Keeps named update-schedule strings in QSettings: on Windows under a fixed machine-wide registry
 * key, elsewhere in the user's native settings for a fixed organisation and application. When the
 * store cannot be written, every read returns nothing and every write is skipped.
 */
#include "platform/UpdateScheduleStore.h"

namespace tervano {

#ifdef Q_OS_WIN
UpdateScheduleStore::UpdateScheduleStore()
    : settings_(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Venmoral Limited\\TervanoMYOB"),
                QSettings::NativeFormat) {}
#else
UpdateScheduleStore::UpdateScheduleStore()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Venmoral Limited"),
                QStringLiteral("TervanoMYOB")) {}
#endif

bool UpdateScheduleStore::isWritable() const {
    return settings_.isWritable();
}

std::optional<QString> UpdateScheduleStore::value(const QString& name) const {
    if (!isWritable()) {
        return std::nullopt;
    }
    // Rereads the backing store first, so a value another process wrote since construction is
    // seen.
    settings_.sync();
    if (!settings_.contains(name)) {
        return std::nullopt;
    }
    return settings_.value(name).toString();
}

void UpdateScheduleStore::setValue(const QString& name, const QString& text) {
    if (!isWritable()) {
        return;
    }
    settings_.setValue(name, text);
    // Flushed at once, so another reader sees the value without waiting for this object to be
    // destroyed.
    settings_.sync();
}

} // namespace tervano
