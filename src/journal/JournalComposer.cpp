/*
 * Turns each staged row of a batch into the parameters of an MYOB import statement held in one
 * shared query, choosing the statement by the row's module. Transaction and general journal lines
 * are written at once, service purchase rows are gathered until finishPurchase builds their
 * statement, and supplier cards go through writeSupplierCard. Along the way it resolves cost
 * centres, jobs and tax codes through the mapping resolver, collects advice for unmapped ones, and
 * notes texts that MYOB would store differently or shorten. Record-id sums are opened per
 * transaction and set the current and older record tags, and each journal compose call clears and
 * refills the query.
 */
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
    return side == JournalSide::Debit ? column::kDebitCostCentreCode
                                      : column::kCreditCostCentreCode;
}

// The TERRECID of the first row of a record-id statement; null when it gives no row.
QVariant firstRecordIdSum(const StagingDatabase& staging, const StagingSelect& statement) {
    // An empty statement means there is nothing to look up, so no query runs.
    if (statement.isEmpty()) {
        return {};
    }
    QSqlQuery query = staging.select(statement.text(), statement.parameters);
    // Only the first row counts; when there is no row the result is null.
    return query.next() ? query.value(column::kRecordId) : QVariant();
}

} // namespace

JournalComposer::JournalComposer(const StagingDatabase& staging, MYOBQuery& importQuery,
                                 MappingResolver resolver, int myobEdition, RecordTags tags,
                                 SupplierCardIdLookup supplierCardIds, DateText dates)
    : staging_(staging), query_(importQuery), resolver_(std::move(resolver)), edition_(myobEdition),
      tags_(tags), supplierCardIds_(std::move(supplierCardIds)), dates_(std::move(dates)) {
    // Sets the tags from empty sums so that they are defined before any call to openRecordIdSums.
    setRecordIdSums({});
}

void JournalComposer::openRecordIdSums(const QString& tableName, const QString& key,
                                       const QDate& transactionDate) {
    RecordIdSums sums;
    // Sums are looked up only when record tags are written; otherwise both stay null.
    if (tags_ == RecordTags::Written) {
        sums.current =
            firstRecordIdSum(staging_, sums::recordIdStatement(tableName, key, transactionDate));
        sums.older = firstRecordIdSum(staging_, sums::olderRecordIdStatement(tableName, key));
    }
    setRecordIdSums(sums);
}

void JournalComposer::setRecordIdSums(const RecordIdSums& sums) {
    recordIdSums_ = sums;
    // The two tags are kept in step with the sums here, so any change of sums must go through this
    // method.
    currentTag_ = tervano::getRecordTag(sums, true, tags_);
    olderTag_ = tervano::getRecordTag(sums, false, tags_);
}

void JournalComposer::composeImportLine(const QSqlRecord& record, JournalSide side,
                                        const QString& batchNumber, const QString& tableName,
                                        StreamRead streamRetried) {
    const ModuleInfo* module = findModule(tableName);
    // Rows of tables with no module entry are skipped silently and leave the query as it was.
    if (!module) {
        return;
    }
    const StagedRow row(record);
    // Set before composing so that unmapped advice names the module.
    moduleCaption_ = QString::fromLatin1(module->caption);
    // A purchase gathers what its rows lack; a journal line stands alone.
    if (module->output != ModuleOutput::ServicePurchase || purchase_.isEmpty()) {
        // The first row of a new purchase finds purchase_ empty, so it also starts with a clear
        // list.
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
    // The key and party are formatted with the composer's date text rule.
    const QString key = row.text(module.keyFieldName(), dates_);
    const QString party = module.hasParty() ? row.text(module.partyFieldName(), dates_) : QString();
    const FittedMemo fitted = fitJournalMemo(module, key, party, batchNumber, getRecordTag(true));
    // When the memo was shortened, the note gives both the cut memo and the full one; otherwise
    // the key and party are checked for characters MYOB would store differently.
    if (fitted.shortened) {
        noteText(QStringLiteral("Memo shortened to the %1 characters MYOB holds: \"%2\"; in full: "
                                "\"%3\"")
                     .arg(myobfield::kMemo.limit)
                     .arg(fitted.memo,
                          journalMemo(module, key, party, batchNumber, getRecordTag(true))));
    } else {
        noteAltered(key);
        noteAltered(party);
    }
    return fitted.memo;
}

void JournalComposer::noteText(const QString& note) {
    // The set drops repeated notes while the list keeps the order in which notes first appeared.
    if (!notedTexts_.contains(note)) {
        notedTexts_.insert(note);
        textNotes_.append(note);
    }
}

void JournalComposer::noteAltered(const QString& text) {
    const QString stored = myobStoredText(text);
    // Only texts that change are noted, for example a name that holds a tab.
    if (stored != text) {
        noteText(QStringLiteral("Sent as MYOB stores it (code page 1252, control characters as "
                                "blanks): \"%1\" became \"%2\"")
                     .arg(text, stored));
    }
}

QVariant JournalComposer::mappedAccount(const QString& costCentre) {
    const QVariant account = resolver_.getMYOBAccountNumber(costCentre);
    // A blank cost centre gives no advice even when it maps to nothing; the null account is still
    // returned and sent.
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
    const QString mapped = resolver_.getMYOBTaxCode(taxCode);
    // An empty or blank mapped code counts as unmapped, and the wording follows the edition,
    // saying VAT code for edition 2.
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
    // The original text, not the fitted one, is checked for characters MYOB stores differently.
    const QString stored = myobFieldText(field, text);
    noteAltered(text);
    return stored;
}

void JournalComposer::composeTransactionJournal(const ModuleInfo& module, const StagedRow& row,
                                                JournalSide side, const QString& batchNumber,
                                                StreamRead streamRetried) {
    // The amount column comes from the module, so one function serves every transaction-journal
    // table.
    const double amount = row.number(module.amountFieldName());
    // Clearing must come before preparing, because prepare appends to the query's existing text.
    query_.clearSql();
    prepareTransactionJournalInsert(query_);
    query_.setParam(QStringLiteral("JournalDate"), row.date(column::kTransactionDate));
    query_.setParam(QStringLiteral("Memo"), memo(module, row, batchNumber));

    const QString costCentre = row.text(costCentreField(side), dates_);
    const TransactionJournalAmounts amounts = transactionJournalLineAmounts(side, amount);
    // The row's currency columns are read only when the currency comes from the row; otherwise
    // null is passed, and journalLineCurrency gives empty text and 1.
    const bool fromRow = takesCurrencyFromRow(module, streamRetried);
    const LineCurrency currency = journalLineCurrency(
        module, streamRetried, fromRow ? row.value(column::kCurrencyCode) : QVariant(),
        fromRow ? row.value(column::kExchangeRate) : QVariant());
    query_.setParam(QStringLiteral("AccountNumber"), mappedAccount(costCentre));
    query_.setParam(QStringLiteral("DebitAmount"), amounts.debitAmount);
    query_.setParam(QStringLiteral("CreditAmount"), amounts.creditAmount);
    query_.setParam(QStringLiteral("Job"),
                    fieldText(myobfield::kJob, resolver_.getMYOBJob(costCentre)));
    query_.setParam(QStringLiteral("CurrencyCode"), currency.code);
    query_.setParam(QStringLiteral("ExchangeRate"), currency.rate);
}

void JournalComposer::composeGeneralJournal(const ModuleInfo& module, const StagedRow& row,
                                            JournalSide side, const QString& batchNumber,
                                            StreamRead streamRetried) {
    const double tax = row.number(column::kFinancialTax);
    const double amount = row.number(module.amountFieldName());
    query_.clearSql();
    prepareGeneralJournalInsert(query_, edition_);
    query_.setParam(QStringLiteral("JournalDate"), row.date(column::kTransactionDate));
    query_.setParam(QStringLiteral("Memo"), memo(module, row, batchNumber));
    if (import::hasReportingColumn(edition_)) {
        // The value S is sent for every line in the editions that have a reporting column.
        query_.setParam(QStringLiteral("GSTReporting"), QStringLiteral("S"));
    }

    const QString costCentre = row.text(costCentreField(side), dates_);
    // The resolved account is both sent and passed on, because income accounts decide which line
    // is the tax line.
    const QVariant account = mappedAccount(costCentre);
    query_.setParam(QStringLiteral("AccountNumber"), account);

    const GeneralJournalAmounts amounts =
        generalJournalLineAmounts(module.number, side, amount, tax, account);
    query_.setParam(QStringLiteral("DebitExTaxAmount"), amounts.debitExTaxAmount);
    query_.setParam(QStringLiteral("DebitIncTaxAmount"), amounts.debitIncTaxAmount);
    query_.setParam(QStringLiteral("CreditExTaxAmount"), amounts.creditExTaxAmount);
    query_.setParam(QStringLiteral("CreditIncTaxAmount"), amounts.creditIncTaxAmount);
    // Lines that send no tax code get empty text rather than null, since checkNullParameters
    // rejects a null parameter that is not a currency code.
    query_.setParam(
        QStringLiteral("TaxCode"),
        amounts.sendsTaxCode
            ? fieldText(myobfield::kTaxCode, mappedTaxCode(row.text(column::kTaxCode, dates_)))
            : QStringLiteral(""));
    query_.setParam(QStringLiteral("TaxAmount"), amounts.taxAmount);

    // Unlike the transaction journal, this always reads the row's currency values;
    // journalLineCurrency ignores them when the currency does not come from the row.
    const LineCurrency currency = journalLineCurrency(
        module, streamRetried, row.value(column::kCurrencyCode), row.value(column::kExchangeRate));
    query_.setParam(QStringLiteral("CurrencyCode"), currency.code);
    query_.setParam(QStringLiteral("ExchangeRate"), currency.rate);
    query_.setParam(QStringLiteral("Job"),
                    fieldText(myobfield::kJob, resolver_.getMYOBJob(costCentre)));
}

QString JournalComposer::freightTaxCode(const StagedRow& row) {
    const QString code = row.text(column::kFreightTaxCode, dates_);
    // A purchase without freight needs no freight tax code.
    const bool freight =
        row.number(column::kFreightCost) != 0.0 || row.number(column::kFreightTax) != 0.0;
    // Without freight the code is resolved without adding unmapped advice, so a purchase without
    // freight never asks for a freight mapping.
    return freight ? mappedTaxCode(code) : resolver_.getMYOBTaxCode(code);
}

void JournalComposer::composePurchaseRow(const StagedRow& row, StreamRead streamRetried) {
    // Checked before anything is sent: a value MYOB cuts is one the link never finds again.
    const QString supplier = row.text(column::kSupplier, dates_);
    // The fields follow PurchaseRow's declaration order; the currency code and rate start as empty
    // text and 0.
    PurchaseRow purchaseRow{
        fieldText(myobfield::kSupplierName, supplier),
        fieldText(myobfield::kCardId, supplierCardId(supplier)),
        fieldText(myobfield::kPurchaseNumber, row.text(column::kInvoiceBatchNo, dates_)),
        row.text(column::kTransactionDate, dates_),
        fieldText(myobfield::kSupplierInvoiceNumber,
                  row.text(QStringLiteral("SUPPLIERINVNO"), dates_)),
        row.text(QStringLiteral("LINEDESCRIPTION"), dates_), // cleaned to letters and digits
        mappedAccount(row.text(column::kDebitCostCentreCode, dates_)),
        row.number(QStringLiteral("FINANCIALCOST")),
        row.number(column::kFinancialTax),
        fieldText(myobfield::kTaxCode, mappedTaxCode(row.text(column::kTaxCode, dates_))),
        row.number(column::kFreightCost),
        row.number(column::kFreightTax),
        fieldText(myobfield::kTaxCode, freightTaxCode(row)),
        QString(),
        0.0,
    };
    // Older batches carry no currency columns; their purchases are sent without them.
    if (streamRetried == StreamRead::FirstAttempt) {
        purchaseRow.currencyCode =
            fieldText(myobfield::kCurrencyCode, row.text(column::kCurrencyCode, dates_));
        purchaseRow.exchangeRate = row.number(column::kExchangeRate);
    }
    // The edition and the stream state are passed with each row to the gathered purchase.
    purchase_.addRow(purchaseRow, edition_, streamRetried);
}

bool JournalComposer::finishPurchase() {
    // Returns false with the query untouched when no rows were gathered, so the caller can tell
    // there is nothing to send.
    if (purchase_.isEmpty()) {
        return false;
    }
    query_.clearSql();
    // Replaces the query's text with the finished purchase statement.
    query_.setSQL(purchase_.finish());
    return true;
}

void JournalComposer::discardPurchase() {
    // Drops the gathered rows without touching the query.
    purchase_.clear();
}

void JournalComposer::composeSupplierCard(const StagedRow& row, StreamRead streamRetried) {
    const QString supplier = row.text(column::kSupplier, dates_);
    // The credit terms come from the staging CREDITTERMS row of the row's credit term.
    const CreditTerms terms = getCreditTerms(row.text(QStringLiteral("CREDITTERM"), dates_));
    const QStringList altered = writeSupplierCard(query_, row, edition_, streamRetried, terms,
                                                  supplierCardId(supplier), dates_);
    // writeSupplierCard returns the texts it sent, so each one can be checked and noted here.
    for (const QString& text : altered) {
        noteAltered(text);
    }
}

CreditTerms JournalComposer::getCreditTerms(const QString& creditTerm) const {
    return tervano::getCreditTerms(staging_, creditTerm);
}

QString JournalComposer::supplierCardId(const QString& supplierName) const {
    const QString held = supplierCardIds_ ? supplierCardIds_(supplierName) : QString();
    // A missing lookup, or an id that is blank once control characters are trimmed, becomes *None;
    // otherwise the held id is returned untrimmed.
    return trimControls(held).isEmpty() ? QStringLiteral("*None") : held;
}

} // namespace tervano
