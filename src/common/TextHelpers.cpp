/*
 * Shapes text for lists and messages. getListItem trims its pick through trimControls. withAdvice
 * flattens its message through oneLine, so message lines share kLineSeparator.
 */
#include "common/TextHelpers.h"

#include <QRegularExpression>

namespace tervano {

QString trimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20) {
        ++begin;
    }
    while (end > begin && text.at(end - 1).unicode() <= 0x20) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString getListItem(const QString& list, int n, bool trim) {
    QString item;
    qsizetype start = 0;
    // Each pass keeps the current item, so a list shorter than n, or an n below 1, ends on the
    // last item: "a,b,c" with n 5 gives "c". A trailing comma adds no empty item, because the loop
    // stops once start reaches the end.
    for (int index = 1; start < list.size(); ++index) {
        qsizetype comma = list.indexOf(QLatin1Char(','), start);
        if (comma < 0) {
            comma = list.size();
        }
        item = list.mid(start, comma - start);
        if (index == n) {
            break;
        }
        start = comma + 1;
    }
    return trim ? trimControls(item) : item;
}

QString padPurchaseNumber(const QString& number) {
    // "123" becomes "00000123".
    return number.size() >= 8 ? number : number.rightJustified(8, QLatin1Char('0'));
}

int indexOfText(const QString& text, const QStringList& list) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString oneLine(const QString& text) {
    static const QRegularExpression kLineBreaks(QStringLiteral("[\r\n]+"));
    QStringList lines;
    // Blank lines are dropped and each line is trimmed: "a\r\n\r\n b" becomes "a - b".
    for (const QString& line : text.split(kLineBreaks)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            lines.append(trimmed);
        }
    }
    return lines.join(kLineSeparator);
}

QString withAdvice(const QString& message, const QStringList& advice) {
    QStringList parts{oneLine(message)};
    parts.append(advice);
    // QString() compares equal to any empty string, so an empty message or advice line leaves no
    // doubled separator.
    parts.removeAll(QString());
    return parts.join(kLineSeparator);
}

QString countText(qsizetype count, const QString& singular, const QString& plural) {
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

} // namespace tervano
