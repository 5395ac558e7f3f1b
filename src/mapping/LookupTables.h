#pragma once

#include "tablefile/MemTable.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace tervano {

// The ERP's code lists (cost centres, tax codes) that the mapping page offers in its lookups.
// The ERP writes them into the pending folder; the link takes each new file over into its own
// folder once and keeps using that copy until the ERP exports the next.
class LookupTables {
public:
    static const QString kCostCentreFile; // "costcentre.lup"
    static const QString kTaxCodeFile;    // "taxcodes.lup"

    static QList<FieldDef> costCentreFields();
    static QList<FieldDef> taxCodeFields();
    static QList<FieldDef> creditTermFields();

    explicit LookupTables(QString linkFolder);

    const MemTable& costCentres() const { return costCentres_; } // tblCostCentreLU_
    const MemTable& taxCodes() const { return taxCodes_; }       // tblTaxCodeLU_
    const MemTable& creditTerms() const { return creditTerms_; } // tblCreditTermsLU_
    bool costCentreLookupLoaded() const { return costCentreLoaded_; }
    bool taxCodeLookupLoaded() const { return taxCodeLoaded_; }
    // No file ever fills the credit terms lookup.
    bool creditTermsLookupLoaded() const { return false; }

    // Takes over new lookup files from the pending folder and loads the link folder's copies.
    // A new file is read and checked first, then written into the link folder by replacing the
    // old copy as a whole, and only then removed from the pending folder, so that neither a crash
    // nor a file still being written loses a lookup. A new file that cannot be read yet (locked)
    // stays where it is and the previous copy is used. So does a new file that cannot be read
    // (damaged): it is left where it is for the ERP to replace. Returns the problems not
    // returned before for the same file as it is now (name, size, time): each damaged file is
    // reported once, not at every opening of the links.
    QStringList loadLookupFiles(const QString& pendingFolder);

private:
    // Returns whether the table was loaded; adds what could not be read to problems.
    bool loadOne(const QString& pendingFolder, const QString& fileName, MemTable& table,
                 QStringList& problems);
    // Adds the problem with the file at path unless it was reported for this state of the file.
    void report(const QString& path, const QString& problem, QStringList& problems);

    QString linkFolder_;
    MemTable costCentres_;
    MemTable taxCodes_;
    MemTable creditTerms_;
    bool costCentreLoaded_ = false;
    bool taxCodeLoaded_ = false;
    QSet<QString> reported_;
};

} // namespace tervano
