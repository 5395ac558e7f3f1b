/*
 * Loads the ERP's cost centre and tax code lookups into in-memory tables. loadLookupFiles empties
 * both tables and clears their loaded flags, then runs loadOne for each file. loadOne prefers a
 * new file in the pending folder, which parsed checks before it replaces the link folder's copy,
 * and otherwise reads that copy. Problems pass through report, whose set of file states lasts as
 * long as the object, so a file is reported again only after its size or modification time
 * changes.
 */
#include "mapping/LookupTables.h"

#include "common/LinkError.h"
#include "common/LinkFolder.h"
#include "mapping/SortByCode.h"
#include "tablefile/TableFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace tervano {

const QString LookupTables::kCostCentreFile = QStringLiteral("costcentre.lup");
const QString LookupTables::kTaxCodeFile = QStringLiteral("taxcodes.lup");

QList<FieldDef> LookupTables::costCentreFields() {
    return {{QStringLiteral("CostCentreCode"), FieldType::String, 50},
            {QStringLiteral("CostCentreDescription"), FieldType::String, 100}};
}

QList<FieldDef> LookupTables::taxCodeFields() {
    return {{QStringLiteral("TaxCode"), FieldType::String, 10},
            {QStringLiteral("CodeDescription"), FieldType::String, 50}};
}

QList<FieldDef> LookupTables::creditTermFields() {
    return {{QStringLiteral("CreditTerm"), FieldType::String, 20},
            {QStringLiteral("TermDescription"), FieldType::String, 50}};
}

LookupTables::LookupTables(QString linkFolder)
    : linkFolder_(std::move(linkFolder)), costCentres_(costCentreFields()),
      taxCodes_(taxCodeFields()), creditTerms_(creditTermFields()) {}

namespace {

// Fills a fresh table with the shape's fields, and every one of those fields must be present. The
// table passed as shape is never touched, so a failed parse leaves it as it was. Failures are
// thrown again with the path in front.
MemTable parsed(const MemTable& shape, const QByteArray& bytes, const QString& path) {
    MemTable table(shape.fields());
    QStringList required;
    for (const FieldDef& field : shape.fields()) {
        required.append(field.name);
    }
    try {
        // A list cut short would pass for a shorter one, and one without its fields for an
        // empty one: either is damaged, and the previous copy keeps serving.
        loadWholeTableFile(table, bytes, required);
    } catch (const LinkError& error) {
        throw LinkError(
            QStringLiteral("The lookup file %1 could not be read: %2").arg(path, error.message()));
    }
    return table;
}

} // namespace

// The key joins path, size and modification time. Rewriting the file with a new size or time makes
// a new key, so the same problem is returned once more.
void LookupTables::report(const QString& path, const QString& problem, QStringList& problems) {
    const QFileInfo info(path);
    const QString state = path + QLatin1Char('|') + QString::number(info.size()) +
                          QLatin1Char('|') +
                          QString::number(info.lastModified().toMSecsSinceEpoch());
    if (!reported_.contains(state)) {
        reported_.insert(state);
        problems.append(problem);
    }
}

bool LookupTables::loadOne(const QString& pendingFolder, const QString& fileName, MemTable& table,
                           QStringList& problems) {
    const QString local = pathInFolder(linkFolder_, fileName);
    const QString incoming =
        pendingFolder.isEmpty() ? QString() : pathInFolder(pendingFolder, fileName);

    if (!incoming.isEmpty() && QFileInfo::exists(incoming)) {
        QFile file(incoming);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            file.close();
            try {
                // The steps run as parse, write, remove, assign. The table and the link folder's
                // copy change only after the new bytes parse, and the pending file is removed only
                // after the copy is written. Any LinkError from these steps leaves the table as it
                // was.
                MemTable fresh = parsed(table, bytes, incoming);
                writeFileAtomically(local, bytes, FileAccess::Shared);
                // Once the copy is in place a source that cannot be removed is only taken
                // over again next time.
                QFile::remove(incoming);
                table = std::move(fresh);
                return true;
            } catch (const LinkError& error) {
                // A damaged export must not stop posting: the previous copy keeps serving
                // until the ERP writes a good one.
                report(incoming,
                       error.message() + QStringLiteral("; it was left in the pending folder and "
                                                        "the previous lookup is used"),
                       problems);
            }
        }
        // Still locked by the ERP: keep to the copy we have.
    }
    // Reached when there is no pending file, or it cannot be opened, or it is damaged. With no
    // copy here either, false is returned and the table stays as loadLookupFiles emptied it.
    if (QFileInfo::exists(local)) {
        try {
            QFile file(local);
            if (!file.open(QIODevice::ReadOnly)) {
                throw LinkError(
                    QStringLiteral("Cannot open %1: %2").arg(local, file.errorString()));
            }
            table = parsed(table, file.readAll(), local);
            return true;
        } catch (const LinkError& error) {
            // A damaged copy leaves the table empty rather than partly filled.
            table.clearRows();
            report(local, error.message(), problems);
        }
    }
    return false;
}

QStringList LookupTables::loadLookupFiles(const QString& pendingFolder) {
    QStringList problems;
    // Both lookups start empty and unloaded, so a file missing from both folders gives an empty,
    // unloaded lookup rather than the previous rows.
    costCentreLoaded_ = false;
    taxCodeLoaded_ = false;
    costCentres_.clearRows();
    taxCodes_.clearRows();
    costCentreLoaded_ = loadOne(pendingFolder, kCostCentreFile, costCentres_, problems);
    // Only the cost centre lookup is sorted by code; the tax code lookup keeps the file's row
    // order.
    if (costCentreLoaded_) {
        sortByCode(costCentres_, QStringLiteral("CostCentreCode"));
    }
    taxCodeLoaded_ = loadOne(pendingFolder, kTaxCodeFile, taxCodes_, problems);
    return problems;
}

} // namespace tervano
