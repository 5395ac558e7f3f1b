/*
 * Holds the account, tax code and terms mapping tables of a link folder, together with the lookup
 * files. loadLookupsAndMappings reloads the lookups and reopens the account and tax code tables.
 * It records which files fail to open. seedCostCentreMappings then adds an account mapping row for
 * each cost centre code not yet mapped, so it adds nothing until the lookups are loaded and the
 * account table is open.
 */
#include "mapping/CodeMapping.h"

#include "common/LinkError.h"
#include "common/LinkFolder.h"

#include <QSet>

namespace tervano {

const QString CodeMapping::kAccountMappingFile = QStringLiteral("accmap.cfg");
const QString CodeMapping::kTaxCodeMappingFile = QStringLiteral("taxmap.cfg");
const QString CodeMapping::kTermsMappingFile = QStringLiteral("termsmap.cfg");

QList<FieldDef> CodeMapping::accountMappingFields() {
    return {{MappingTable::kCodeField, FieldType::String, 50},
            {MappingTable::kMYOBCodeField, FieldType::String, 50},
            {MappingTable::kMYOBJobField, FieldType::String, 15}};
}

QList<FieldDef> CodeMapping::taxCodeMappingFields() {
    return {{MappingTable::kCodeField, FieldType::String, 10},
            {MappingTable::kMYOBCodeField, FieldType::String, 3}};
}

QList<FieldDef> CodeMapping::termsMappingFields() {
    return {{MappingTable::kCodeField, FieldType::String, 20},
            {MappingTable::kMYOBCodeField, FieldType::String, 4},
            {QStringLiteral("TermsID"), FieldType::Integer, 4}};
}

CodeMapping::CodeMapping(QString linkFolder)
    : accounts_(accountMappingFields(), pathInFolder(linkFolder, kAccountMappingFile), true),
      taxCodes_(taxCodeMappingFields(), pathInFolder(linkFolder, kTaxCodeMappingFile), false),
      terms_(termsMappingFields(), pathInFolder(linkFolder, kTermsMappingFile), false),
      lookups_(linkFolder) {}

// Only the account and tax code tables are closed; the terms table is not touched here.
void CodeMapping::closeMappingTables() {
    accounts_.close();
    taxCodes_.close();
}

QStringList CodeMapping::loadLookupsAndMappings(const QString& pendingFolder) {
    closeMappingTables();
    // Cleared first, so the list names only the files that failed during this load.
    damagedMappingFiles_.clear();
    QStringList problems = lookups_.loadLookupFiles(pendingFolder);
    // Each table on its own: a damaged account mapping must not leave the tax code mapping
    // unread, which would then be reported as not mapped.
    QStringList damaged;
    for (MappingTable* table : {&accounts_, &taxCodes_}) {
        try {
            table->open();
        } catch (const LinkError& error) {
            damaged.append(error.message());
            damagedMappingFiles_.append(table->filePath());
        }
    }
    if (!damaged.isEmpty()) {
        // The exception carries the joined damage messages, plus every problem: the lookup
        // problems followed by the damage messages.
        throw MappingFilesDamaged(damaged.join(QLatin1Char('\n')), problems + damaged);
    }
    return problems;
}

int CodeMapping::seedCostCentreMappings() {
    if (!lookups_.costCentreLookupLoaded() || !accounts_.isOpen()) {
        return 0;
    }
    // Codes already listed, folded so that a code differing only in letter case counts.
    QSet<QString> listed;
    for (int row = 0; row < accounts_.rowCount(); ++row) {
        // Folding makes "cc10" already listed block "CC10" from being added.
        listed.insert(accounts_.text(row, MappingTable::kCodeField).toCaseFolded());
    }
    const MemTable& costCentres = lookups_.costCentres();
    QList<QVariantMap> added;
    for (int row = 0; row < costCentres.rowCount(); ++row) {
        const QString code = costCentres.text(row, QStringLiteral("CostCentreCode"));
        if (!listed.contains(code.toCaseFolded())) {
            // The code is listed as soon as it is taken, so a cost centre code repeated in the
            // lookup is added only once.
            listed.insert(code.toCaseFolded());
            added.append({{MappingTable::kCodeField, code}});
        }
    }
    // One write for the whole seeding: the outcome is that of a write per added row.
    accounts_.addRows(added);
    // Zero when every code was already mapped; addRows is still called, with an empty list.
    return static_cast<int>(added.size());
}

} // namespace tervano
