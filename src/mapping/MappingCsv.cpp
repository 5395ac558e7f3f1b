/*
 * Writes a mapping table as CSV text and splits CSV text back into records of fields. writeCsv
 * quotes only the fields that need it, using needsQuotes and csvField. parseCsv makes a single
 * pass over the decoded text with a small state machine, counting lines so that its errors can
 * name where a record went wrong.
 */
#include "mapping/MappingCsv.h"

#include "common/LinkError.h"
#include "tablefile/MemTable.h"

#include <QStringDecoder>

namespace tervano::mappingcsv {

namespace {

bool needsQuotes(const QString& field) {
    if (field.isEmpty()) {
        return false;
    }
    // Any whitespace at either end, not only a blank, makes the field quoted; an empty field is
    // written as nothing between commas.
    if (field.front().isSpace() || field.back().isSpace()) {
        return true;
    }
    for (const QChar c : field) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n')) {
            return true;
        }
    }
    return false;
}

QString csvField(const QString& field) {
    if (!needsQuotes(field)) {
        return field;
    }
    QString quoted = field;
    // For example, a"b is written as "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

LinkError damaged(int line, const QString& what) {
    return LinkError(QStringLiteral("The CSV file is damaged in line %1: %2").arg(line).arg(what));
}

} // namespace

QByteArray writeCsv(const MemTable& table) {
    QStringList lines;
    QStringList header;
    for (const FieldDef& field : table.fields()) {
        header.append(csvField(field.name));
    }
    lines.append(header.join(QLatin1Char(',')));
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList fields;
        for (int field = 0; field < table.fieldCount(); ++field) {
            fields.append(csvField(table.value(row, field).toString()));
        }
        lines.append(fields.join(QLatin1Char(',')));
    }
    // Every line, the last one included, ends in CR LF, and no byte order mark is written.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QList<QStringList> parseCsv(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw LinkError(QStringLiteral("The CSV file is not UTF-8 text"));
    }
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }

    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool afterQuote = false; // a quoted field just closed
    bool anyText = false;    // the record holds more than nothing
    int line = 1;
    int recordLine = 1;
    // A record is kept only if it holds text or a comma. A blank line therefore vanishes, while a
    // line holding just a comma gives two empty fields and a line holding "" gives one.
    const auto endRecord = [&] {
        if (anyText || !record.isEmpty()) {
            record.append(field);
            records.append(record);
        }
        record.clear();
        field.clear();
        anyText = false;
        afterQuote = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes only a quote is special: a doubled quote is kept as one, and a single
        // quote closes the field. Commas and line breaks become text, though each LF is still
        // counted as a line.
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (c == QLatin1Char('\n')) {
                    ++line;
                }
                field.append(c);
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            record.append(field);
            field.clear();
            afterQuote = false;
            anyText = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF, a lone CR and a lone LF each end exactly one record.
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            endRecord();
            ++line;
            recordLine = line;
        } else if (afterQuote) {
            throw damaged(line, QStringLiteral("text after a closing quote"));
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            anyText = true;
        } else {
            field.append(c);
            anyText = true;
        }
    }
    // The error names the line where the unclosed record began, not where the text ended.
    if (quoted) {
        throw damaged(recordLine, QStringLiteral("a quote that is never closed"));
    }
    endRecord();
    return records;
}

} // namespace tervano::mappingcsv
