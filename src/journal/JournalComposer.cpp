#include "journal/JournalComposer.h"

#include "catalogue/ModuleCatalogue.h"
#include "catalogue/StagingColumns.h"
#include "common/MYOBText.h"
#include "common/TextHelpers.h"
#include "journal/ImportStatements.h"
#include "journal/JournalAmounts.h"
#include "journal/ModuleSums.h"
#include "journal/StagedRow.h"
#include "journal/SupplierCards.h"
#include "myob/MYOBQuery.h"
#include "staging/StagingDatabase.h"

#include <QSqlQuery>

namespace tervano {

namespace {

QString costCentreField(JournalSide side) {
    return side == JournalSide::Debit ? column::DebitCostCentreCode : column::CreditCostCentreCode;
}

// The TERRECID of the first row of a record-id statement; null when it gives no row.
QVariant firstRecordIdSum(const StagingDatabase& staging, const StagingSelect& statement) {
    if (statement.isEmpty()) {
        return {};
    }
    QSqlQuery query = staging.select(statement.text(), statement.parameters);
    return query.next() ? query.value(column::RecordId) : QVariant();
}

} // namespace

JournalComposer::JournalComposer(const StagingDatabase& staging, MYOBQuery& importQuery,
                                 MappingResolver resolver, int myobEdition, RecordTags tags,
                                 SupplierCardIdLookup supplierCardIds, DateText dates)
    : staging_(staging), query_(importQuery), resolver_(std::move(resolver)), edition_(myobEdition),
      tags_(tags), supplierCardIds_(std::move(supplierCardIds)), dates_(std::move(dates)) {
    setRecordIdSums({});
}

void JournalComposer::OpenRecordIdSums(const QString& tableName, const QString& key,
                                       const QDate& transactionDate) {
    RecordIdSums sums;
    if (tags_ == RecordTags::Written) {
        sums.current =
            firstRecordIdSum(staging_, sums::RecordIdStatement(tableName, key, transactionDate));
        sums.older = firstRecordIdSum(staging_, sums::OlderRecordIdStatement(tableName, key));
    }
    setRecordIdSums(sums);
}

void JournalComposer::setRecordIdSums(const RecordIdSums& sums) {
    recordIdSums_ = sums;
    currentTag_ = tervano::GetRecordTag(sums, true, tags_);
    olderTag_ = tervano::GetRecordTag(sums, false, tags_);
}

void JournalComposer::ComposeImportLine(const QSqlRecord& record, JournalSide side,
                                        const QString& batchNumber, const QString& tableName,
                                        StreamRead streamRetried) {
    const ModuleInfo* module = FindModule(tableName);
    if (!module) {
        return;
    }
    const StagedRow row(record);
    moduleCaption_ = QString::fromLatin1(module->caption);
    // A purchase gathers what its rows lack; a journal line stands alone.
    if (module->output != ModuleOutput::ServicePurchase || purchase_.isEmpty()) {
        unmapped_.clear();
    }
    switch (module->output) {
    case ModuleOutput::TransactionJournal:
        composeTransactionJournal(*module, row, side, batchNumber, streamRetried);
        break;
    case ModuleOutput::GeneralJournalWithTax:
        composeGeneralJournal(*module, row, side, batchNumber, streamRetried);
        break;
    case ModuleOutput::ServicePurchase:
        composePurchaseRow(row, streamRetried);
        break;
    case ModuleOutput::SupplierCard:
        composeSupplierCard(row, streamRetried);
        break;
    }
}

QString JournalComposer::memo(const ModuleInfo& module, const StagedRow& row,
                              const QString& batchNumber) {
    const QString key = row.text(module.keyFieldName(), dates_);
    const QString party = module.hasParty() ? row.text(module.partyFieldName(), dates_) : QString();
    const FittedMemo fitted = FitJournalMemo(module, key, party, batchNumber, GetRecordTag(true));
    if (fitted.shortened) {
        noteText(QStringLiteral("Memo shortened to the %1 characters MYOB holds: \"%2\"; in full: "
                                "\"%3\"")
                     .arg(myobfield::Memo.limit)
                     .arg(fitted.memo,
                          JournalMemo(module, key, party, batchNumber, GetRecordTag(true))));
    } else {
        noteAltered(key);
        noteAltered(party);
    }
    return fitted.memo;
}

void JournalComposer::noteText(const QString& note) {
    if (!notedTexts_.contains(note)) {
        notedTexts_.insert(note);
        textNotes_.append(note);
    }
}

void JournalComposer::noteAltered(const QString& text) {
    const QString stored = MYOBStoredText(text);
    if (stored != text) {
        noteText(QStringLiteral("Sent as MYOB stores it (code page 1252, control characters as "
                                "blanks): \"%1\" became \"%2\"")
                     .arg(text, stored));
    }
}

QVariant JournalComposer::mappedAccount(const QString& costCentre) {
    const QVariant account = resolver_.GetMYOBAccountNumber(costCentre);
    if (account.isNull() && !costCentre.trimmed().isEmpty()) {
        const QString advice = QStringLiteral("Cost centre %1 of %2 has no MYOB account: map it "
                                              "on the Mapping tab")
                                   .arg(costCentre.trimmed(), moduleCaption_);
        if (!unmapped_.contains(advice)) {
            unmapped_.append(advice);
        }
    }
    return account;
}

QString JournalComposer::mappedTaxCode(const QString& taxCode) {
    const QString mapped = resolver_.GetMYOBTaxCode(taxCode);
    if (mapped.trimmed().isEmpty() && !taxCode.trimmed().isEmpty()) {
        const QString advice =
            QStringLiteral("Tax code %1 of %2 has no MYOB %3: map it on the "
                           "Mapping tab")
                .arg(taxCode.trimmed(), moduleCaption_,
                     edition_ == 2 ? QStringLiteral("VAT code") : QStringLiteral("tax code"));
        if (!unmapped_.contains(advice)) {
            unmapped_.append(advice);
        }
    }
    return mapped;
}

QString JournalComposer::fieldText(const MYOBField& field, const QString& text) {
    const QString stored = MYOBFieldText(field, text);
    noteAltered(text);
    return stored;
}

void JournalComposer::composeTransactionJournal(const ModuleInfo& module, const StagedRow& row,
                                                JournalSide side, const QString& batchNumber,
                                                StreamRead streamRetried) {
    const double amount = row.number(module.amountFieldName());
    query_.ClearSQL();
    PrepareTransactionJournalInsert(query_);
    query_.SetParam(QStringLiteral("JournalDate"), row.date(column::TransactionDate));
    query_.SetParam(QStringLiteral("Memo"), memo(module, row, batchNumber));

    const QString costCentre = row.text(costCentreField(side), dates_);
    const TransactionJournalAmounts amounts = TransactionJournalLineAmounts(side, amount);
    const bool fromRow = TakesCurrencyFromRow(module, streamRetried);
    const LineCurrency currency = JournalLineCurrency(
        module, streamRetried, fromRow ? row.value(column::CurrencyCode) : QVariant(),
        fromRow ? row.value(column::ExchangeRate) : QVariant());
    query_.SetParam(QStringLiteral("AccountNumber"), mappedAccount(costCentre));
    query_.SetParam(QStringLiteral("DebitAmount"), amounts.debitAmount);
    query_.SetParam(QStringLiteral("CreditAmount"), amounts.creditAmount);
    query_.SetParam(QStringLiteral("Job"),
                    fieldText(myobfield::Job, resolver_.GetMYOBJob(costCentre)));
    query_.SetParam(QStringLiteral("CurrencyCode"), currency.code);
    query_.SetParam(QStringLiteral("ExchangeRate"), currency.rate);
}

void JournalComposer::composeGeneralJournal(const ModuleInfo& module, const StagedRow& row,
                                            JournalSide side, const QString& batchNumber,
                                            StreamRead streamRetried) {
    const double tax = row.number(column::FinancialTax);
    const double amount = row.number(module.amountFieldName());
    query_.ClearSQL();
    PrepareGeneralJournalInsert(query_, edition_);
    query_.SetParam(QStringLiteral("JournalDate"), row.date(column::TransactionDate));
    query_.SetParam(QStringLiteral("Memo"), memo(module, row, batchNumber));
    if (import::HasReportingColumn(edition_)) {
        query_.SetParam(QStringLiteral("GSTReporting"), QStringLiteral("S"));
    }

    const QString costCentre = row.text(costCentreField(side), dates_);
    const QVariant account = mappedAccount(costCentre);
    query_.SetParam(QStringLiteral("AccountNumber"), account);

    const GeneralJournalAmounts amounts =
        GeneralJournalLineAmounts(module.number, side, amount, tax, account);
    query_.SetParam(QStringLiteral("DebitExTaxAmount"), amounts.debitExTaxAmount);
    query_.SetParam(QStringLiteral("DebitIncTaxAmount"), amounts.debitIncTaxAmount);
    query_.SetParam(QStringLiteral("CreditExTaxAmount"), amounts.creditExTaxAmount);
    query_.SetParam(QStringLiteral("CreditIncTaxAmount"), amounts.creditIncTaxAmount);
    query_.SetParam(
        QStringLiteral("TaxCode"),
        amounts.sendsTaxCode
            ? fieldText(myobfield::TaxCode, mappedTaxCode(row.text(column::TaxCode, dates_)))
            : QStringLiteral(""));
    query_.SetParam(QStringLiteral("TaxAmount"), amounts.taxAmount);

    const LineCurrency currency = JournalLineCurrency(
        module, streamRetried, row.value(column::CurrencyCode), row.value(column::ExchangeRate));
    query_.SetParam(QStringLiteral("CurrencyCode"), currency.code);
    query_.SetParam(QStringLiteral("ExchangeRate"), currency.rate);
    query_.SetParam(QStringLiteral("Job"),
                    fieldText(myobfield::Job, resolver_.GetMYOBJob(costCentre)));
}

QString JournalComposer::freightTaxCode(const StagedRow& row) {
    const QString code = row.text(column::FreightTaxCode, dates_);
    // A purchase without freight needs no freight tax code.
    const bool freight =
        row.number(column::FreightCost) != 0.0 || row.number(column::FreightTax) != 0.0;
    return freight ? mappedTaxCode(code) : resolver_.GetMYOBTaxCode(code);
}

void JournalComposer::composePurchaseRow(const StagedRow& row, StreamRead streamRetried) {
    // Checked before anything is sent: a value MYOB cuts is one the link never finds again.
    const QString supplier = row.text(column::Supplier, dates_);
    PurchaseRow purchaseRow{
        fieldText(myobfield::SupplierName, supplier),
        fieldText(myobfield::CardId, supplierCardId(supplier)),
        fieldText(myobfield::PurchaseNumber, row.text(column::InvoiceBatchNo, dates_)),
        row.text(column::TransactionDate, dates_),
        fieldText(myobfield::SupplierInvoiceNumber,
                  row.text(QStringLiteral("SUPPLIERINVNO"), dates_)),
        row.text(QStringLiteral("LINEDESCRIPTION"), dates_), // cleaned to letters and digits
        mappedAccount(row.text(column::DebitCostCentreCode, dates_)),
        row.number(QStringLiteral("FINANCIALCOST")),
        row.number(column::FinancialTax),
        fieldText(myobfield::TaxCode, mappedTaxCode(row.text(column::TaxCode, dates_))),
        row.number(column::FreightCost),
        row.number(column::FreightTax),
        fieldText(myobfield::TaxCode, freightTaxCode(row)),
        QString(),
        0.0,
    };
    // Older batches carry no currency columns; their purchases are sent without them.
    if (streamRetried == StreamRead::FirstAttempt) {
        purchaseRow.currencyCode =
            fieldText(myobfield::CurrencyCode, row.text(column::CurrencyCode, dates_));
        purchaseRow.exchangeRate = row.number(column::ExchangeRate);
    }
    purchase_.AddRow(purchaseRow, edition_, streamRetried);
}

bool JournalComposer::FinishPurchase() {
    if (purchase_.isEmpty()) {
        return false;
    }
    query_.ClearSQL();
    query_.setSQL(purchase_.Finish());
    return true;
}

void JournalComposer::DiscardPurchase() {
    purchase_.Clear();
}

void JournalComposer::composeSupplierCard(const StagedRow& row, StreamRead streamRetried) {
    const QString supplier = row.text(column::Supplier, dates_);
    const CreditTerms terms = GetCreditTerms(row.text(QStringLiteral("CREDITTERM"), dates_));
    const QStringList altered = ComposeSupplierCard(query_, row, edition_, streamRetried, terms,
                                                    supplierCardId(supplier), dates_);
    for (const QString& text : altered) {
        noteAltered(text);
    }
}

CreditTerms JournalComposer::GetCreditTerms(const QString& creditTerm) const {
    return tervano::GetCreditTerms(staging_, creditTerm);
}

QString JournalComposer::supplierCardId(const QString& supplierName) const {
    const QString held = supplierCardIds_ ? supplierCardIds_(supplierName) : QString();
    return trimControls(held).isEmpty() ? QStringLiteral("*None") : held;
}

} // namespace tervano
