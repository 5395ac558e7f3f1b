/*
 * Produces the SQL text of MYOB import inserts as string lists. The columns vary by company file
 * edition and, for purchases and supplier cards, by whether the batch's table stream was read at
 * the first attempt. Column names change per edition while the placeholder names stay fixed, so
 * the column list and the values list must keep the same order and count. Every edition-dependent
 * builder checks the edition first, and the two prepare functions append the text to an import
 * query whose parameters the caller sets afterwards.
 */
#include "journal/ImportStatements.h"

#include "common/LinkError.h"
#include "myob/MYOBQuery.h"

namespace tervano {

namespace import {

namespace {

// Editions 0 to 3 are the only known ones; checking up front means no builder returns text for a
// company file it cannot match.
void requireEdition(int edition) {
    if (edition < 0 || edition > 3) {
        throw LinkError(QStringLiteral("Unknown MYOB company file edition %1").arg(edition));
    }
}

} // namespace

// Edition 3 is the only one without a reporting column, and the same rule gives the bank columns
// below.
bool hasReportingColumn(int edition) {
    requireEdition(edition);
    return edition != 3;
}

bool hasBankAccountColumns(int edition) {
    requireEdition(edition);
    return edition != 3;
}

// One fixed statement serves every edition, so this builder makes no edition check.
QString transactionJournalInsertLine() {
    return QStringLiteral(
        "Insert into Import_Transaction_Journals (JournalDate,Memo,AccountNumber,CreditAmount,"
        "DebitAmount,Job,CurrencyCode,ExchangeRate) values(:JournalDate,:Memo,:AccountNumber,"
        ":CreditAmount,:DebitAmount,:Job,:CurrencyCode,:ExchangeRate)");
}

// Returns two lines, the column list and the values list. For example, edition 2 names
// VATReporting and VATAmount, yet its values still use :GSTReporting and :TaxAmount, matched to
// those columns by position.
QStringList generalJournalInsertLines(int edition) {
    requireEdition(edition);
    QString columns;
    switch (edition) {
    case 0:
        columns = QStringLiteral(
            "Insert into Import_General_Journals (JournalDate,Memo,GSTReporting,AccountNumber,"
            "DebitExTaxAmount,DebitIncTaxAmount,CreditExTaxAmount,CreditIncTaxAmount,TaxCode,"
            "GSTAmount,Job,CurrencyCode,ExchangeRate)");
        break;
    case 1:
        columns = QStringLiteral(
            "Insert into Import_General_Journals (JournalDate,Memo,GSTBASReporting,AccountNumber,"
            "DebitExTaxAmount,DebitIncTaxAmount,CreditExTaxAmount,CreditIncTaxAmount,TaxCode,"
            "GSTAmount,Job,CurrencyCode,ExchangeRate)");
        break;
    case 2:
        columns = QStringLiteral(
            "Insert into Import_Nominal_Journals (JournalDate,Memo,VATReporting,AccountNumber,"
            "DebitExVATAmount,DebitIncVATAmount,CreditExVATAmount,CreditIncVATAmount,VATCode,"
            "VATAmount,Job,CurrencyCode,ExchangeRate)");
        break;
    // Only edition 3 reaches this case, since requireEdition has already thrown for anything else.
    default:
        columns = QStringLiteral(
            "Insert into Import_General_Journals (JournalDate,Memo,AccountNumber,"
            "DebitExTaxAmount,DebitIncTaxAmount,CreditExTaxAmount,CreditIncTaxAmount,TaxCode,"
            "TaxAmount,Job,CurrencyCode,ExchangeRate)");
        break;
    }
    // Chosen by the same edition rule, so the reporting placeholder appears exactly when the
    // column list names a reporting column.
    const QString values =
        hasReportingColumn(edition)
            ? QStringLiteral(" values(:JournalDate,:Memo,:GSTReporting,:AccountNumber,"
                             ":DebitExTaxAmount,:DebitIncTaxAmount,:CreditExTaxAmount,"
                             ":CreditIncTaxAmount,:TaxCode,:TaxAmount,:Job,:CurrencyCode,"
                             ":ExchangeRate)")
            : QStringLiteral(" values(:JournalDate,:Memo,:AccountNumber,:DebitExTaxAmount,"
                             ":DebitIncTaxAmount,:CreditExTaxAmount,:CreditIncTaxAmount,"
                             ":TaxCode,:TaxAmount,:Job,:CurrencyCode,:ExchangeRate)");
    return {columns, values};
}

// Returns six lines ending with the open values list; the values themselves are not part of this
// text. Editions 0 and 1 share the same tax columns.
QStringList servicePurchaseHeadLines(int edition, StreamRead streamRetried) {
    requireEdition(edition);
    QString taxColumns;
    switch (edition) {
    case 0:
    case 1:
        taxColumns = QStringLiteral(
            ",ExTaxAmount,IncTaxAmount,TaxCode,GSTAmount,FreightExTaxAmount,FreightIncTaxAmount,"
            "FreightTaxCode,FreightGSTAmount,Memo");
        break;
    case 2:
        taxColumns =
            QStringLiteral(",ExVATAmount,IncVATAmount,VATCode,VATAmount,CarriageExVATAmount,"
                           "CarriageIncVATAmount,CarriageVATCode,CarriageVATAmount,Memo");
        break;
    default:
        taxColumns = QStringLiteral(
            ",ExTaxAmount,IncTaxAmount,TaxCode,TAXAmount,FreightExTaxAmount,FreightIncTaxAmount,"
            "FreightTaxCode,FreightTaxAmount,Memo");
        break;
    }
    // When the stream was retried, the column list closes right after Memo and drops CurrencyCode
    // and ExchangeRate.
    return {
        QStringLiteral("Insert into Import_Service_Purchases (CoLastName,CardID,PurchaseNumber,"
                       "PurchaseDate"),
        QStringLiteral(",SuppliersNumber,AmountPaid,DeliveryStatus,Description"),
        QStringLiteral(",AccountNumber"),
        taxColumns,
        streamRetried == StreamRead::FirstAttempt ? QStringLiteral(",CurrencyCode,ExchangeRate)")
                                                  : QStringLiteral(")"),
        QStringLiteral("values("),
    };
}

// The column names and the placeholders are built as two lists that get the same optional bank and
// currency tails in the same order, so they stay paired. For example, edition 3 on a retried
// stream ends both lists at PercentDiscount.
QStringList supplierCardInsertLines(int edition, StreamRead streamRetried) {
    // The edition is checked here too, through hasBankAccountColumns.
    const bool bank = hasBankAccountColumns(edition);
    const bool currency = streamRetried == StreamRead::FirstAttempt;
    QStringList lines{
        QStringLiteral("Insert into Import_Supplier_Cards "
                       "(CoLastName,Address1AddressLine1,Address1AddressLine2"),
        QStringLiteral(",Address1AddressLine3,Address1City,Address1State"),
        QStringLiteral(",Address1PostCode,Address1Country,Address1Phone1"),
        QStringLiteral(",Address1Phone2,Address1Fax,Address1Email"),
        QStringLiteral(",Address1Website,Address1ContactName,Address2AddressLine1"),
        QStringLiteral(",Address2AddressLine2,Address2AddressLine3,Address2City"),
        QStringLiteral(",Address2State,Address2PostCode,Address2Country"),
        QStringLiteral(",PaymentIsDue,BalanceDueDays,CardID,PercentDiscount"),
    };
    if (bank) {
        lines.append(QStringLiteral(",AccountNumber,AccountName"));
    }
    if (currency) {
        lines.append(QStringLiteral(",CurrencyCode"));
    }
    lines.append(QStringLiteral(")"));
    lines.append({
        QStringLiteral("values(:CoLastName,:Address1AddressLine1,:Address1AddressLine2"),
        QStringLiteral(",:Address1AddressLine3,:Address1City,:Address1State"),
        QStringLiteral(",:Address1PostCode,:Address1Country,:Address1Phone1"),
        QStringLiteral(",:Address1Phone2,:Address1Fax,:Address1Email"),
        QStringLiteral(",:Address1Website,:Address1ContactName,:Address2AddressLine1"),
        QStringLiteral(",:Address2AddressLine2,:Address2AddressLine3,:Address2City"),
        QStringLiteral(",:Address2State,:Address2PostCode,:Address2Country"),
        QStringLiteral(",:PaymentIsDue,:BalanceDueDays,:CardID,:PercentDiscount"),
    });
    if (bank) {
        lines.append(QStringLiteral(",:AccountNumber,:AccountName"));
    }
    if (currency) {
        lines.append(QStringLiteral(",:CurrencyCode"));
    }
    lines.append(QStringLiteral(")"));
    return lines;
}

} // namespace import

void prepareTransactionJournalInsert(MYOBQuery& query) {
    query.addLine(import::transactionJournalInsertLine());
}

// Appends to the query's existing lines rather than replacing them, so any text left in the query
// ends up in front of the insert.
void prepareGeneralJournalInsert(MYOBQuery& query, int edition) {
    const QStringList lines = import::generalJournalInsertLines(edition);
    QStringList all = query.sql();
    all.append(lines);
    query.setSQL(all);
}

} // namespace tervano
