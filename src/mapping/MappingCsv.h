#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tervano {

class MemTable;

// The CSV form of a mapping table: UTF-8 (a leading byte order mark is skipped), a header line
// naming the columns by their field names, one line per row, fields separated by commas. A
// field holding a comma, a double quote, a line break or a leading or trailing blank is
// written in double quotes, with a double quote inside doubled; the reader takes quoted fields
// as CSV has them, line breaks included. sideRows end in CR LF when written; LF alone is read too.
namespace mappingcsv {

// The table's fields, header first; the hidden record number never appears.
QByteArray writeCsv(const MemTable& table);

// The records of a CSV text, header first, fields as written (quotes removed, nothing trimmed).
// Blank lines are skipped. Throws LinkError naming the line for a quote that never closes,
// text after a closing quote, or text that is not UTF-8.
QList<QStringList> parseCsv(const QByteArray& bytes);

} // namespace mappingcsv

} // namespace tervano
