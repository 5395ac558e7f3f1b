#pragma once

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace tervano {

class DateText;

// The current row of a staging query (summed row or staging row) as the composition reads
// it. A column the row does not have is an error, never a silent null: a statement that lost
// a column must not post lines without it.
class StagedRow {
public:
    explicit StagedRow(QSqlRecord record) : record_(std::move(record)) {}

    bool has(const QString& column) const { return record_.indexOf(column) >= 0; }
    // The value as staged (null stays null). Throws LinkError for a missing column.
    QVariant value(const QString& column) const;
    // As text: null is empty text (never a null text), numbers in the general form with a
    // full stop, dates in the program's date text form.
    QString text(const QString& column, const DateText& dates) const;
    // As a floating-point number; null reads as 0.
    double number(const QString& column) const;
    // The date of a DATE or TIMESTAMP column; an invalid date when null.
    QDate date(const QString& column) const;

private:
    QSqlRecord record_;
};

} // namespace tervano
