#pragma once

#include "mapping/MappingTable.h"

#include <QString>
#include <QVariant>

namespace tervano {

class UserInterface;

// Turns the ERP's codes of a staged transaction into MYOB's through the mapping tables. Codes
// are found case-insensitively and whole (no trimming); the first matching row wins. Nothing
// here raises an error: a code without a usable mapping gives an empty value, which the line
// checks stop before it reaches MYOB.
class MappingResolver {
public:
    MappingResolver(const MappingTable& accounts, const MappingTable& taxCodes, bool useJobNo);

    // The MYOB account number with its dashes removed, as a 32-bit integer; null when the cost
    // centre is unmapped or its MYOB code is not a whole decimal number once the dashes are gone.
    QVariant getMYOBAccountNumber(const QString& costCentre) const;
    // The mapped MYOB job; empty unless jobs are used for general ledger reporting.
    QString getMYOBJob(const QString& costCentre) const;
    // The mapped MYOB tax code, or empty text.
    QString getMYOBTaxCode(const QString& taxCode) const;

private:
    const MappingTable& accounts_;
    const MappingTable& taxCodes_;
    bool useJobNo_;
};

// The tax code mapping is complete when it has at least one row and every row has a MYOB code.
bool taxCodeMappingComplete(const MappingTable& taxCodes);

inline const QString kMapTaxCodesFirst = QStringLiteral("Please map Tax Codes before processing");

// The check before a posting run: when the tax code mapping is not complete, tells the user
// "Please map Tax Codes before processing" (in background mode the run log gets the line with
// "Error: " before it) and returns true, so that the run does not start.
bool checkTaxCodeMapping(const MappingTable& taxCodes, UserInterface& ui);

} // namespace tervano
