/*
 * Reads a date that a user typed, in numeric or month-name form. A numeric date with a four-digit
 * first part is read as year, month, day. Other numeric dates need a four-digit year last, and
 * take their day and month order from the locale's short pattern through orderOf. Named months are
 * looked up by monthNamed in the locale and in English. Anything else gives an invalid QDate.
 */
#include "common/TypedDate.h"

#include <QRegularExpression>
#include <QStringList>

namespace tervano {

namespace {

// Whether the locale's short form puts the day before the month, and the year first.
struct NumericOrder {
    bool yearFirst = false;
    bool dayFirst = true;
};

NumericOrder orderOf(const QLocale& locale) {
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = pattern.indexOf(QLatin1Char('d'));
    const qsizetype month = pattern.indexOf(QLatin1Char('M'));
    const qsizetype year = pattern.indexOf(QLatin1Char('y'));
    NumericOrder order;
    // "d/MM/yyyy" gives day first, "M/d/yy" month first and "yyyy-MM-dd" year first. A pattern
    // without 'd' counts as month first.
    order.yearFirst = year >= 0 && year < day && year < month;
    order.dayFirst = day >= 0 && (month < 0 || day < month);
    return order;
}

// The month named by text (full or abbreviated, the locale's or English), 0 when none.
int monthNamed(const QString& text, const QLocale& locale) {
    const QLocale english(QLocale::English);
    for (int month = 1; month <= 12; ++month) {
        for (const QLocale* names : {&locale, &english}) {
            for (const QLocale::FormatType form : {QLocale::LongFormat, QLocale::ShortFormat}) {
                QString name = names->monthName(month, form);
                // Dots are removed so that abbreviations such as "Mar." match the text, which the
                // pattern captures without its dot.
                name.remove(QLatin1Char('.'));
                if (!name.isEmpty() && name.compare(text, Qt::CaseInsensitive) == 0) {
                    return month;
                }
            }
        }
    }
    return 0;
}

} // namespace

QDate parseTypedDate(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    static const QRegularExpression kNumeric(
        QStringLiteral("^(\\d{1,4})\\s*[/.-]\\s*(\\d{1,2})\\s*[/.-]\\s*(\\d{1,4})$"));
    static const QRegularExpression kNamed(
        QStringLiteral("^(\\d{1,2})[\\s/.-]+([^\\d\\s/.-]+)\\.?[\\s/.,-]+(\\d{4})$"));
    if (const QRegularExpressionMatch match = kNumeric.match(trimmed); match.hasMatch()) {
        const QString first = match.captured(1);
        const QString last = match.captured(3);
        const int a = first.toInt();
        const int b = match.captured(2).toInt();
        const int c = last.toInt();
        if (first.size() == 4) { // 2026-03-01, whatever the locale
            return QDate(a, b, c);
        }
        // Two-digit years, three-digit first parts and year-first locales are refused rather than
        // guessed.
        if (last.size() != 4 || first.size() > 2 || orderOf(locale).yearFirst) {
            return {};
        }
        // "3/1/2026" is 3 January in a day-first locale and 1 March otherwise. Impossible days
        // such as 31/2 give an invalid QDate.
        return orderOf(locale).dayFirst ? QDate(c, b, a) : QDate(c, a, b);
    }
    if (const QRegularExpressionMatch match = kNamed.match(trimmed); match.hasMatch()) {
        const int month = monthNamed(match.captured(2), locale);
        if (month == 0) {
            return {};
        }
        // The named form takes the day first: "1 Mar 2026" and "01-March-2026" both read as 1
        // March 2026.
        return QDate(match.captured(3).toInt(), month, match.captured(1).toInt());
    }
    return {};
}

} // namespace tervano
