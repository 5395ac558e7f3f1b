#include "platform/OdbcInstaller.h"

#include <odbcinst.h>
#include <vector>

namespace tervano {

QStringList installedOdbcDrivers() {
    // The installer answers with a list of names each ended by a NUL, the list by a second
    // one; its size argument is a WORD, so this is the largest list it can hand over.
    std::vector<char> buffer(0xFFFF, '\0');
    WORD used = 0;
    if (!SQLGetInstalledDrivers(buffer.data(), static_cast<WORD>(buffer.size() - 1), &used)) {
        return {};
    }
    QStringList drivers;
    const char* end = buffer.data() + buffer.size() - 1;
    for (const char* name = buffer.data(); name < end && *name != '\0';) {
        const QByteArray item(name);
        drivers.append(QString::fromLocal8Bit(item));
        name += item.size() + 1;
    }
    return drivers;
}

QString odbcDriverEntry(const QString& driver, const QString& entry) {
    if (driver.isEmpty()) {
        return {};
    }
    const QByteArray section = driver.toLocal8Bit();
    const QByteArray key = entry.toLocal8Bit();
    std::vector<char> value(8192, '\0');
    const int length =
        SQLGetPrivateProfileString(section.constData(), key.constData(), "", value.data(),
                                   static_cast<int>(value.size()), "odbcinst.ini");
    if (length <= 0) {
        return {};
    }
    return QString::fromLocal8Bit(value.data());
}

} // namespace tervano
