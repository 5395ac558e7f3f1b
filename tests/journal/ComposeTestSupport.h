#pragma once

#include "mapping/CodeMapping.h"
#include "mapping/MappingTable.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace tervano::test {

// A row as a staging query would give it: column names with their values (an invalid
// QVariant is a null).
using RowValues = std::vector<std::pair<const char*, QVariant>>;

inline QSqlRecord stagedRecord(const RowValues& values) {
    QSqlRecord record;
    for (const auto& [name, value] : values) {
        QSqlField field(QString::fromLatin1(name), value.metaType());
        field.setValue(value);
        record.append(field);
    }
    return record;
}

// Mapping tables opened in a folder and filled with (ERP code, MYOB code[, job]) rows.
struct TestMappings {
    explicit TestMappings(const QString& folder) : codes(folder) {
        codes.accounts().open();
        codes.taxCodes().open();
    }
    void mapAccounts(const std::vector<std::pair<const char*, const char*>>& rows,
                     const char* job = "") {
        QList<QVariantMap> maps;
        for (const auto& [erp, myob] : rows) {
            maps.append({{QStringLiteral("TervanoCode"), QString::fromLatin1(erp)},
                         {QStringLiteral("MYOBCode"), QString::fromLatin1(myob)},
                         {QStringLiteral("MYOBJob"), QString::fromLatin1(job)}});
        }
        codes.accounts().addRows(maps);
    }
    void mapTaxCodes(const std::vector<std::pair<const char*, const char*>>& rows) {
        QList<QVariantMap> maps;
        for (const auto& [erp, myob] : rows) {
            maps.append({{QStringLiteral("TervanoCode"), QString::fromLatin1(erp)},
                         {QStringLiteral("MYOBCode"), QString::fromLatin1(myob)}});
        }
        codes.taxCodes().addRows(maps);
    }

    CodeMapping codes;
};

} // namespace tervano::test
