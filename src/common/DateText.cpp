#include "common/DateText.h"

#include <QRegularExpression>

namespace tervano {

namespace {

// Widens every run of 'y' in a date pattern to "yyyy"; quoted literals are left alone.
QString withFourDigitYear(const QString& pattern) {
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += c;
            continue;
        }
        if (!quoted && c == QLatin1Char('y')) {
            while (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('y')) {
                ++i;
            }
            result += QStringLiteral("yyyy");
            continue;
        }
        result += c;
    }
    return result;
}

} // namespace

DateText::DateText(const QLocale& locale)
    : locale_(locale), pattern_(withFourDigitYear(locale.dateFormat(QLocale::ShortFormat))) {}

QString DateText::render(const QDate& date) const {
    return date.isValid() ? locale_.toString(date, pattern_) : QString();
}

QDate DateText::parse(const QString& text) const {
    return locale_.toDate(text.trimmed(), pattern_);
}

QString DateText::renderDateTime(const QDateTime& moment) const {
    // The long time form without its time zone, which Qt adds and the logs do not want.
    QString timePattern = locale_.timeFormat(QLocale::LongFormat);
    timePattern.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return render(moment.date()) + QLatin1Char(' ') + locale_.toString(moment.time(), timePattern);
}

} // namespace tervano
