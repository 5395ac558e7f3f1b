#include "update/UpdateVersion.h"

#include <QList>
#include <QStringView>
#include <algorithm>
#include <optional>

namespace tervano {

namespace {

// The parts of a dotted version with their leading zeros dropped, or nothing when the text is
// not a dotted list of digits. Parts stay text so that no part is too long to compare.
std::optional<QList<QStringView>> versionParts(QStringView text) {
    text = text.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QList<QStringView> parts;
    for (QStringView part : text.split(QLatin1Char('.'))) {
        if (part.isEmpty()) {
            return std::nullopt;
        }
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return std::nullopt;
            }
        }
        while (part.size() > 1 && part.front() == QLatin1Char('0')) {
            part = part.mid(1);
        }
        parts.append(part);
    }
    return parts;
}

// Compares two numbers written as digits without leading zeros.
int compareNumbers(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

} // namespace

bool isNewerVersion(const QString& current, const QString& offered) {
    const auto currentParts = versionParts(current);
    const auto offeredParts = versionParts(offered);
    if (!currentParts || !offeredParts) {
        return false;
    }
    const QStringView zero = u"0";
    const qsizetype count = std::max(currentParts->size(), offeredParts->size());
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView a = i < currentParts->size() ? currentParts->at(i) : zero;
        const QStringView b = i < offeredParts->size() ? offeredParts->at(i) : zero;
        const int order = compareNumbers(a, b);
        if (order != 0) {
            return order < 0;
        }
    }
    return false;
}

} // namespace tervano
