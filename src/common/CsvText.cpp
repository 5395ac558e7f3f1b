/*
 * Splits and writes comma separated lines, and picks a field by its position. splitCsvLine reads
 * the line one character at a time, switching between quoted and plain reading. joinCsvLine quotes
 * each field through quoteCsvField, so splitting its output gives the same fields back.
 */
#include "common/CsvText.h"

namespace tervano {

QStringList splitCsvLine(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    bool atFieldStart = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != QLatin1Char('"')) {
                field += c;
            } else if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else {
                // The closing quote only ends quoting. Characters after it, up to the next comma,
                // are still added, so "ab"c reads as abc.
                quoted = false;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            fields.append(field);
            field.clear();
            atFieldStart = true;
            continue;
        }
        // A quote after the start of a field is kept as a plain character.
        if (c == QLatin1Char('"') && atFieldStart) {
            quoted = true;
            atFieldStart = false;
            continue;
        }
        atFieldStart = false;
        field += c;
    }
    // The text after the last comma is always a field, so "a," gives two fields.
    fields.append(field);
    return fields;
}

QString quoteCsvField(const QString& field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r'))) {
        return field;
    }
    QString doubled = field;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString joinCsvLine(const QStringList& fields) {
    QStringList written;
    written.reserve(fields.size());
    for (const QString& field : fields) {
        written.append(quoteCsvField(field));
    }
    return written.join(QLatin1Char(','));
}

QString csvItem(const QStringList& fields, int n) {
    if (fields.isEmpty() || n < 1) {
        return {};
    }
    // With fields a,b,c, n 2 gives b and n 7 gives c.
    return n <= fields.size() ? fields.at(n - 1) : fields.last();
}

} // namespace tervano
