#pragma once

#include "common/LinkError.h"
#include "mapping/LookupTables.h"
#include "mapping/MappingResolver.h"
#include "mapping/MappingTable.h"

#include <QString>

namespace tervano {

// Raised by the loading of the mappings when a mapping file cannot be read whole; problems
// holds everything the loading found, each to be reported on its own.
class MappingFilesDamaged : public LinkError {
public:
    MappingFilesDamaged(const QString& message, QStringList problems)
        : LinkError(message), problems_(std::move(problems)) {}
    const QStringList& problems() const { return problems_; }

private:
    QStringList problems_;
};

// The code mappings the window owns: the account, tax code and terms mapping tables with their
// files in the link folder, and the ERP's lookup lists.
class CodeMapping {
public:
    static const QString kAccountMappingFile; // "accmap.cfg"
    static const QString kTaxCodeMappingFile; // "taxmap.cfg"
    static const QString kTermsMappingFile;   // "termsmap.cfg"

    static QList<FieldDef> accountMappingFields();
    static QList<FieldDef> taxCodeMappingFields();
    static QList<FieldDef> termsMappingFields();

    explicit CodeMapping(QString linkFolder);

    MappingTable& accounts() { return accounts_; } // tblAccountMapping_, sorted by TervanoCode
    MappingTable& taxCodes() { return taxCodes_; } // tblTaxCodeMapping_, in the order added
    // tblTermsMapping_: stays closed; credit terms reach MYOB from the staged batch instead.
    MappingTable& terms() { return terms_; }
    const MappingTable& accounts() const { return accounts_; }
    const MappingTable& taxCodes() const { return taxCodes_; }
    LookupTables& lookups() { return lookups_; }
    const LookupTables& lookups() const { return lookups_; }

    // The first step of opening the links: the mapping tables are closed until reloaded.
    void closeMappingTables();

    // The last steps of opening the links: new lookup files from the pending folder, then the
    // mapping files. Returns the lookup files newly found unreadable (see LoadLookupFiles).
    // A mapping file that cannot be read whole leaves its table closed (never taken for an
    // empty mapping) while the other is still read; then MappingFilesDamaged is thrown.
    QStringList loadLookupsAndMappings(const QString& pendingFolder);

    // The mapping files that could not be read at the last loading; no run may post with
    // one of them, since codes it holds would be missing.
    const QStringList& damagedMappingFiles() const { return damagedMappingFiles_; }

    // Lists every exported cost centre on the account mapping page: each cost centre of the
    // lookup that no row names yet (letter case ignored) gets a row of its own, waiting for its
    // MYOB account. Rows added by hand and rows of cost centres no longer exported stay. Does
    // nothing while the cost centre lookup is not loaded or the account table is closed.
    // Returns the number of rows added.
    int seedCostCentreMappings();

    MappingResolver resolver(bool useJobNo) const {
        return MappingResolver(accounts_, taxCodes_, useJobNo);
    }

private:
    MappingTable accounts_;
    MappingTable taxCodes_;
    MappingTable terms_;
    LookupTables lookups_;
    QStringList damagedMappingFiles_;
};

} // namespace tervano
