#pragma once

#include <QDate>
#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace tervano {

class DateText;

// Where the columns a composer asks for were found in the rows it read before. Rows come from
// a few selects (the two sides of a module differ), and QSqlRecord::indexOf compares every
// column name without regard to case for every value read. A position is used only where the
// row has a column of exactly the name asked for; a select never names a column twice, so
// that column is the one indexOf finds.
class ColumnPositions {
public:
    int indexOf(const QSqlRecord& record, const QString& column);

private:
    static constexpr int Remembered = 4;
    struct Positions {
        int at[Remembered] = {-1, -1, -1, -1};
        int next = 0;
    };
    QHash<QString, Positions> known_;
};

// The current row of a staging query (summed row or staging row) as the composition reads
// it. A column the row does not have is an error, never a silent null: a statement that lost
// a column must not post lines without it.
class StagedRow {
public:
    explicit StagedRow(QSqlRecord record) : record_(std::move(record)) {}
    // Finds its columns through positions, which must outlive the row.
    StagedRow(QSqlRecord record, ColumnPositions& positions)
        : record_(std::move(record)), positions_(&positions) {}

    bool has(const QString& column) const { return indexOf(column) >= 0; }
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
    int indexOf(const QString& column) const;

    QSqlRecord record_;
    ColumnPositions* positions_ = nullptr;
};

} // namespace tervano
