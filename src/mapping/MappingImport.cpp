/*
 * Turns parsed CSV records into rows for a mapping table and works out what an import would leave,
 * without changing the table. The constructor checks the header against the table's fields and
 * keeps each data record as a map from field name to text. compute then sorts each file row into
 * rejected, added, changed or unchanged against the current table, and builds the table's rows
 * after a merge or a replace. importCodeProblem is the guard that compute puts around the caller's
 * MYOB check.
 */
#include "mapping/MappingImport.h"

#include "common/LinkError.h"
#include "common/MYOBText.h"
#include "mapping/MappingTable.h"

#include <QHash>
#include <QSet>

namespace tervano {

MappingImport::MappingImport(const QList<FieldDef>& fields, const QList<QStringList>& records)
    : fields_(fields) {
    // A file with only a header line passes this check and gives no rows.
    if (records.isEmpty()) {
        throw LinkError(QStringLiteral("The CSV file is empty: it needs a header line naming "
                                       "its columns"));
    }
    const MemTable shape(fields_);
    for (const QString& name : records.first()) {
        // Header names are trimmed before lookup and stored as the table spells the field, so the
        // duplicate test below compares table names.
        const int field = shape.fieldIndex(name.trimmed());
        if (field < 0) {
            throw LinkError(
                QStringLiteral("The CSV file has a column \"%1\" that the mapping does not have")
                    .arg(name));
        }
        const QString fieldName = fields_.at(field).name;
        if (columns_.contains(fieldName)) {
            throw LinkError(
                QStringLiteral("The CSV file names the column %1 twice").arg(fieldName));
        }
        columns_.append(fieldName);
    }
    // Other fields may be left out. New rows get empty text for them, and updated rows keep the
    // table's value.
    for (const QString& needed : {MappingTable::kCodeField, MappingTable::kMYOBCodeField}) {
        if (!columns_.contains(needed)) {
            throw LinkError(
                QStringLiteral("The CSV file has no column %1 in its header line").arg(needed));
        }
    }
    for (qsizetype record = 1; record < records.size(); ++record) {
        const QStringList& values = records.at(record);
        // The count runs over records, with the header as 1. parseCsv skips blank lines and keeps
        // quoted line breaks inside a field, so this can differ from the file's physical line.
        const int line = static_cast<int>(record) + 1;
        if (values.size() != columns_.size()) {
            throw LinkError(QStringLiteral("Row %1 of the CSV file has %2 fields; the header "
                                           "line names %3")
                                .arg(line)
                                .arg(values.size())
                                .arg(columns_.size()));
        }
        FileRow row;
        row.line = line;
        for (qsizetype column = 0; column < columns_.size(); ++column) {
            row.values.insert(columns_.at(column), values.at(column));
        }
        rows_.append(row);
    }
}

QString importCodeProblem(const QString& field, const QString& value,
                          const MappingImport::CodeCheck& check) {
    // With no check, because MYOB could not be asked, or with a blank value, nothing is refused.
    if (!check || value.trimmed().isEmpty()) {
        return {};
    }
    return check(field, value);
}

MappingImport::Preview MappingImport::compute(const MemTable& current, Mode mode,
                                              const CodeCheck& check) const {
    Preview preview;
    preview.mode = mode;
    preview.codesChecked = static_cast<bool>(check);

    QHash<QString, int> occurrences;
    for (const FileRow& row : rows_) {
        // Codes are counted case-folded, so "ab1" and "AB1" are one code listed twice.
        ++occurrences[row.values.value(MappingTable::kCodeField).toString().toCaseFolded()];
    }

    // Rows by ERP code, letter case ignored; the first row of a code is the one that counts.
    QHash<QString, int> currentRows;
    // The walk runs backwards so the first row of a code is inserted last and wins; if rows 2 and
    // 5 are both "AB1", the lookup gives row 2.
    for (int row = current.rowCount() - 1; row >= 0; --row) {
        currentRows.insert(current.text(row, MappingTable::kCodeField).toCaseFolded(), row);
    }
    const auto rowValues = [&](int row) {
        QVariantMap values;
        for (const FieldDef& field : fields_) {
            values.insert(field.name, current.text(row, field.name));
        }
        return values;
    };

    QList<QVariantMap> result;
    QSet<int> kept; // rows of the table that stay as they are
    QHash<int, QVariantMap> replaced;
    QList<QVariantMap> appended;
    for (const FileRow& row : rows_) {
        const QString code = row.values.value(MappingTable::kCodeField).toString();
        QStringList reasons;
        for (const FieldDef& field : fields_) {
            const QString value = row.values.value(field.name).toString();
            // Fields that are not strings get none of the three checks below.
            if (field.type != FieldType::String) {
                continue;
            }
            if (value.size() > field.size) {
                reasons.append(QStringLiteral("%1 is %2 characters long; the column takes %3")
                                   .arg(field.name)
                                   .arg(value.size())
                                   .arg(field.size));
            }
            // The mapping file and MYOB hold code page 1252 without control characters: such
            // a value would be kept as something other than the preview shows.
            if (hasControlCharacter(value)) {
                reasons.append(QStringLiteral("%1 holds a control character (a NUL, line break "
                                              "or tab), which cannot be kept")
                                   .arg(field.name));
            }
            if (hasCharacterOutsideCodePage1252(value)) {
                reasons.append(QStringLiteral("%1 holds a character outside code page 1252, "
                                              "which would be kept as \"?\": %2")
                                   .arg(field.name, myobStoredText(value)));
            }
        }
        // Every row of a repeated code is rejected, not only the later ones, so no table row can
        // be replaced twice.
        const int times = occurrences.value(code.toCaseFolded());
        if (times > 1) {
            reasons.append(QStringLiteral("the ERP code %1 is listed %2 times in the file")
                               .arg(code)
                               .arg(times));
        }
        // Each file column other than the ERP code goes through the check, which decides by field
        // name which values are MYOB codes.
        for (const QString& field : columns_) {
            if (field == MappingTable::kCodeField) {
                continue;
            }
            const QString problem =
                importCodeProblem(field, row.values.value(field).toString(), check);
            if (!problem.isEmpty()) {
                reasons.append(problem);
            }
        }
        const auto existing = currentRows.constFind(code.toCaseFolded());
        if (!reasons.isEmpty()) {
            preview.rejected.append({row.line, code, reasons});
            // Marking the table row as kept shields it from a replace, which drops only rows that
            // are neither kept nor replaced.
            if (existing != currentRows.cend()) {
                kept.insert(*existing);
            }
            continue;
        }
        if (existing == currentRows.cend()) {
            QVariantMap values;
            for (const FieldDef& field : fields_) {
                values.insert(field.name, row.values.value(field.name, QString()));
            }
            appended.append(values);
            ++preview.added;
            continue;
        }
        QVariantMap values = rowValues(*existing);
        const QVariantMap before = values;
        // File values are laid over the current row, and columns the file lacks keep the table's
        // text. A result equal to the old values counts as unchanged.
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
            values.insert(it.key(), it.value());
        }
        if (values == before) {
            ++preview.unchanged;
        } else {
            ++preview.changed;
        }
        kept.insert(*existing);
        replaced.insert(*existing, values);
    }

    // For example, with table rows A, B, C and a file holding a changed B and a new D, a merge
    // gives A, B', C, D. A replace gives B', D and counts 2 removed. Updated rows keep their
    // place, and new rows follow in file order.
    for (int row = 0; row < current.rowCount(); ++row) {
        if (replaced.contains(row)) {
            result.append(replaced.value(row));
        } else if (mode == Mode::Merge || kept.contains(row)) {
            result.append(rowValues(row));
        } else {
            ++preview.removed;
        }
    }
    result.append(appended);
    preview.rows = result;
    return preview;
}

} // namespace tervano
