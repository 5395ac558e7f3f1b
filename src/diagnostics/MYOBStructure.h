#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace tervano {

class MYOBConnection;

// The company file's tables and fields as MYOB's driver lists them, for the structure tab.
class MYOBStructure {
public:
    explicit MYOBStructure(MYOBConnection& myob);

    // Every table the driver lists, system tables included, sorted; empty while MYOB is not
    // connected.
    QStringList tableNames() const;
    // The fields of one listed table, sorted; empty for a name the driver does not list.
    QStringList fieldNames(const QString& table) const;
    // "Size: " + the field's size + "      Type: " + its type name; empty when the table or
    // the field is not listed.
    QString sizeAndType(const QString& table, const QString& field) const;
    // "Select * from " + the table, for the grid (which fetches its rows as they are
    // scrolled to); empty for a name the driver does not list, since the name goes into the
    // statement as it stands.
    QString selectStatement(const QString& table) const;

private:
    MYOBConnection& myob_;
};

// The type name the structure tab shows for a field's value type: "String", "Smallint",
// "Integer", "Boolean", "Float", "Date", "DateTime", "Largeint" and so on; empty for a type
// without a name there (a time of day, for one).
QString fieldTypeName(QMetaType type);

} // namespace tervano
