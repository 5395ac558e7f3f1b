#pragma once

#include "tablefile/MemTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace tervano {

class MappingTable;

// What importing a CSV file into a mapping table would do, worked out before anything changes:
// each row of the file is new, changed, unchanged or rejected (with its reasons), and the rows
// the table would hold afterwards. Replace keeps only what the file lists; merge updates the
// rows the file names by ERP code and keeps the others.
class MappingImport {
public:
    enum class Mode { Merge, Replace };

    struct Rejected {
        int line = 0; // the row's number in the file, the header being line 1
        QString code;
        QStringList reasons;
    };

    struct Preview {
        Mode mode = Mode::Merge;
        int added = 0;
        int changed = 0;
        int unchanged = 0;
        int removed = 0; // rows the table holds that a replace drops
        QList<Rejected> rejected;
        QList<QVariantMap> rows; // the table's rows after the import, in table order
        bool codesChecked = false;

        bool changesSomething() const { return added + changed + removed > 0; }
    };

    // Why MYOB would refuse a field's value (field name, value), or empty; null when MYOB
    // could not be asked.
    using CodeCheck = std::function<QString(const QString& field, const QString& value)>;

    // Reads the file's records (header first, as ParseCsv gives them). Throws LinkError when
    // the header lacks TervanoCode or MYOBCode, names a column twice or one the table does not
    // have, or a row has another number of fields than the header.
    MappingImport(const QList<FieldDef>& fields, const QList<QStringList>& records);

    // The outcome for the table's rows as they are. A row is rejected for a field longer than
    // its column, for an ERP code the file lists more than once (every such row), and for a
    // MYOB code MYOB refuses. A rejected row changes nothing: the table's row of that code, if
    // any, stays as it is, in a replace too.
    Preview compute(const MemTable& current, Mode mode, const CodeCheck& check) const;

    int rowCount() const { return static_cast<int>(rows_.size()); }

private:
    struct FileRow {
        int line = 0;
        QVariantMap values; // only the columns the file has
    };

    QList<FieldDef> fields_;
    QStringList columns_; // the file's columns, as the table names them
    QList<FileRow> rows_;
};

// Empty MYOB codes are rows still to be mapped; they are accepted as they are.
QString importCodeProblem(const QString& field, const QString& value,
                          const MappingImport::CodeCheck& check);

} // namespace tervano
