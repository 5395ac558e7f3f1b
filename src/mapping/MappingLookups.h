#pragma once

#include <QString>
#include <QStringList>

namespace tervano {

// What a lookup of the mapping page lists and returns: either one of the ERP's lookup tables or
// a statement on the MYOB connection (built from table and fields unless given whole).
struct LookupRequest {
    enum class Source { CostCentres, TaxCodes, CreditTerms, MYOB };

    Source source = Source::MYOB;
    QString tableName;  // MYOB table of the built statement
    QString fieldList;  // its comma-separated fields
    QString columnSpec; // "T"/"F" per field position; "F" hides the column
    QString captions;   // column captions per field position
    QString returnField;
    QString keyField;
    QString caption; // window caption
    QString orderBy;
    QString statement; // a complete statement; when not blank, table, fields and order are unused
};

namespace lookups {

// The lookups of the mapping page's columns.
LookupRequest costCentres();                 // Accounts, "Tervano Code"
LookupRequest myobAccounts();                // Accounts, "MYOB Code"
LookupRequest myobJobs();                    // Accounts, "MYOB Job"
LookupRequest taxCodes();                    // Tax Codes, "Tervano Code"
LookupRequest myobTaxCodes(int myobEdition); // Tax Codes, "MYOB Code": VAT codes in edition 2
LookupRequest creditTerms();                 // Terms, "Tervano Code"
LookupRequest myobTermsOfPayment();          // Terms, "MYOB Code"

// The MYOB statement a lookup runs, as lines: the given statement, or "Select " + fields +
// " from " + table + " " and, with an ordering, " Order By " + ordering. Empty for the ERP's
// own tables.
QStringList lookupStatement(const LookupRequest& request);

// After a terms-of-payment lookup: the MYOB Terms record of the chosen id, which is bound to
// TermsOfPaymentID.
QString termsIdStatement();

QString noLookupMessage();      // shown instead of an ERP lookup that is not loaded
QString noTermsRecordMessage(); // shown when the chosen terms of payment have no Terms record

} // namespace lookups

} // namespace tervano
