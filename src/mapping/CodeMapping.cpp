#include "mapping/CodeMapping.h"

#include "common/LinkError.h"
#include "common/LinkFolder.h"

#include <QSet>

namespace tervano {

const QString CodeMapping::AccountMappingFile = QStringLiteral("accmap.cfg");
const QString CodeMapping::TaxCodeMappingFile = QStringLiteral("taxmap.cfg");
const QString CodeMapping::TermsMappingFile = QStringLiteral("termsmap.cfg");

QList<FieldDef> CodeMapping::AccountMappingFields() {
    return {{MappingTable::CodeField, FieldType::String, 50},
            {MappingTable::MYOBCodeField, FieldType::String, 50},
            {MappingTable::MYOBJobField, FieldType::String, 15}};
}

QList<FieldDef> CodeMapping::TaxCodeMappingFields() {
    return {{MappingTable::CodeField, FieldType::String, 10},
            {MappingTable::MYOBCodeField, FieldType::String, 3}};
}

QList<FieldDef> CodeMapping::TermsMappingFields() {
    return {{MappingTable::CodeField, FieldType::String, 20},
            {MappingTable::MYOBCodeField, FieldType::String, 4},
            {QStringLiteral("TermsID"), FieldType::Integer, 4}};
}

CodeMapping::CodeMapping(QString linkFolder)
    : accounts_(AccountMappingFields(), pathInFolder(linkFolder, AccountMappingFile), true),
      taxCodes_(TaxCodeMappingFields(), pathInFolder(linkFolder, TaxCodeMappingFile), false),
      terms_(TermsMappingFields(), pathInFolder(linkFolder, TermsMappingFile), false),
      lookups_(linkFolder) {}

void CodeMapping::CloseMappingTables() {
    accounts_.Close();
    taxCodes_.Close();
}

QStringList CodeMapping::LoadLookupsAndMappings(const QString& pendingFolder) {
    CloseMappingTables();
    damagedMappingFiles_.clear();
    QStringList problems = lookups_.LoadLookupFiles(pendingFolder);
    // Each table on its own: a damaged account mapping must not leave the tax code mapping
    // unread, which would then be reported as not mapped.
    QStringList damaged;
    for (MappingTable* table : {&accounts_, &taxCodes_}) {
        try {
            table->Open();
        } catch (const LinkError& error) {
            damaged.append(error.message());
            damagedMappingFiles_.append(table->filePath());
        }
    }
    if (!damaged.isEmpty()) {
        throw MappingFilesDamaged(damaged.join(QLatin1Char('\n')), problems + damaged);
    }
    return problems;
}

int CodeMapping::SeedCostCentreMappings() {
    if (!lookups_.CostCentreLookupLoaded() || !accounts_.isOpen()) {
        return 0;
    }
    // Codes already listed, folded so that a code differing only in letter case counts.
    QSet<QString> listed;
    for (int row = 0; row < accounts_.rowCount(); ++row) {
        listed.insert(accounts_.text(row, MappingTable::CodeField).toCaseFolded());
    }
    const MemTable& costCentres = lookups_.costCentres();
    QList<QVariantMap> added;
    for (int row = 0; row < costCentres.rowCount(); ++row) {
        const QString code = costCentres.text(row, QStringLiteral("CostCentreCode"));
        if (!listed.contains(code.toCaseFolded())) {
            listed.insert(code.toCaseFolded());
            added.append({{MappingTable::CodeField, code}});
        }
    }
    // One write for the whole seeding: the outcome is that of a write per added row.
    accounts_.AddRows(added);
    return static_cast<int>(added.size());
}

} // namespace tervano
