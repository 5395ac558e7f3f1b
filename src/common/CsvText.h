#pragma once

#include <QString>
#include <QStringList>

namespace tervano {

// Comma separated lines as MYOB's exports write them: a field that holds a comma, a quote or
// a line break is enclosed in double quotes, and a quote inside it is written twice.

// The fields of one line. Quotes only count at the start of a field; an unclosed quote runs
// to the end of the line. An empty line has one empty field.
QStringList splitCsvLine(const QString& line);

// A field as it is written: quoted when it holds a comma, a quote or a line break.
QString quoteCsvField(const QString& field);

// The fields quoted as needed and joined with commas.
QString joinCsvLine(const QStringList& fields);

// The N-th field of the fields (counted from 1); with fewer fields the last one, and an empty
// text when there are none, the way comma lists are read elsewhere in the link.
QString csvItem(const QStringList& fields, int n);

} // namespace tervano
