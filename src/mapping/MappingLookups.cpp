/*
 * Builds the lookup requests for the mapping page's code columns, and the MYOB statement text each
 * one runs. Two private builders fill a LookupRequest: fromTable for the ERP's own tables, keyed
 * by Recid and given no table or fields, and fromMYOB for MYOB tables, whose key field is also the
 * returned field. The public functions supply only names and captions. lookupStatement then turns
 * a MYOB request into the lines to run, and the remaining functions return fixed texts for the
 * terms follow-up and its messages.
 */
#include "mapping/MappingLookups.h"

namespace tervano::lookups {

namespace {

using Source = LookupRequest::Source;

// Leaves tableName, fieldList and statement empty. lookupStatement gives no lines for a non-MYOB
// source, so this lookup lists the ERP table itself.
LookupRequest fromTable(Source source, const char* captions, const char* returnField,
                        const char* caption) {
    LookupRequest request;
    request.source = source;
    request.columnSpec = QStringLiteral("T,T,");
    request.captions = QString::fromLatin1(captions);
    request.returnField = QString::fromLatin1(returnField);
    request.keyField = QStringLiteral("Recid");
    request.caption = QString::fromLatin1(caption);
    return request;
}

LookupRequest fromMYOB(const char* table, const char* fields, const char* captions,
                       const char* keyField, const char* caption) {
    LookupRequest request;
    request.source = Source::MYOB;
    request.tableName = QString::fromLatin1(table);
    request.fieldList = QString::fromLatin1(fields);
    request.columnSpec = QStringLiteral("T,T,");
    request.captions = QString::fromLatin1(captions);
    request.returnField = QString::fromLatin1(keyField);
    request.keyField = QString::fromLatin1(keyField);
    request.caption = QString::fromLatin1(caption);
    return request;
}

} // namespace

LookupRequest costCentres() {
    return fromTable(Source::CostCentres, "Recid,Cost Centre,Description,", "CostCentreCode",
                     "Select Cost Centre");
}

LookupRequest myobAccounts() {
    // Table and fields stay empty because the complete statement below replaces them. It narrows
    // the list to active accounts whose type is B or D.
    LookupRequest request =
        fromMYOB("", "", "Account Number,Account Name,", "AccountNumber", "Select an Account");
    request.statement = QStringLiteral(
        "select AccountNumber,AccountName from Accounts where ((AccountTypeId='B') or "
        "(AccountTypeId='D')) and IsInactive='N' order by AccountNumber");
    return request;
}

LookupRequest myobJobs() {
    return fromMYOB("Jobs", "JobNumber,JobName", "Job Number,Job Name,", "JobNumber",
                    "Select a Job");
}

LookupRequest taxCodes() {
    return fromTable(Source::TaxCodes, "Recid,Tax Code,Description,", "TaxCode", "Select Tax Code");
}

LookupRequest myobTaxCodes(int myobEdition) {
    // Edition 2 is what myobEditionFor gives when Import_General_Journals is missing. That edition
    // lists VAT codes; every other edition lists tax codes.
    if (myobEdition == 2) {
        return fromMYOB("VATCodes", "VATCode,VATCodeDescription", "VAT Code,Description,",
                        "VATCode", "Select VAT Code");
    }
    return fromMYOB("TaxCodes", "TaxCode,TaxCodeDescription", "Tax Code,Description,", "TaxCode",
                    "Select Tax Code");
}

LookupRequest creditTerms() {
    return fromTable(Source::CreditTerms, "Recid,Credit Term,Description,", "CreditTerm",
                     "Select Credit Term");
}

LookupRequest myobTermsOfPayment() {
    return fromMYOB("TermsofPayment", "TermsofPaymentID,Description", "Terms ID,Description,",
                    "TermsofPaymentID", "Select Terms");
}

QStringList lookupStatement(const LookupRequest& request) {
    if (request.source != Source::MYOB) {
        return {};
    }
    // A statement of only spaces counts as blank, so the built statement is used instead. For
    // myobAccounts, this returns its statement as the single line.
    if (!request.statement.trimmed().isEmpty()) {
        return {request.statement};
    }
    // For myobJobs, which has no orderBy, the result is the single line "Select JobNumber,JobName
    // from Jobs ".
    QStringList lines{QStringLiteral("Select ") + request.fieldList + QStringLiteral(" from ") +
                      request.tableName + QLatin1Char(' ')};
    if (!request.orderBy.isEmpty()) {
        lines.append(QStringLiteral(" Order By ") + request.orderBy);
    }
    return lines;
}

QString termsIdStatement() {
    return QStringLiteral("select TermsID from Terms where TermsOfPaymentID=:TermsOfPaymentID");
}

QString noLookupMessage() {
    return QStringLiteral("No lookup is available please export lookup files from Tervano");
}

QString noTermsRecordMessage() {
    return QStringLiteral("A Terms record does not exist in MYOB for the Term selected, please "
                          "select another or setup the Terms");
}

} // namespace tervano::lookups
