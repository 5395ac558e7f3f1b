#pragma once

#include "catalogue/ModuleCatalogue.h"
#include "common/DateText.h"
#include "common/MYOBText.h"
#include "journal/CreditTerms.h"
#include "journal/JournalAmounts.h"
#include "journal/JournalMemo.h"
#include "journal/PurchaseStatement.h"
#include "mapping/MappingResolver.h"

#include <QDate>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>

namespace tervano {

class MYOBQuery;
class StagedRow;
class StagingDatabase;
struct ModuleInfo;

// Turns the rows the posting run walks into MYOB import statements on the import query
// (qryMYOBImport_): a journal line per summed row, a service purchase built up over the rows
// of one purchase invoice, a supplier card per supplier row. It writes nothing to MYOB; the
// run checks and executes what it composed.
//
// One composer serves one posting run (or reconciliation): the edition and whether memos carry
// record tags are those of the run.
class JournalComposer {
public:
    // The MYOB card id the supplier indexes hold for a supplier name (letter case ignored).
    using SupplierCardIdLookup = std::function<QString(const QString& supplierName)>;

    JournalComposer(const StagingDatabase& staging, MYOBQuery& importQuery,
                    MappingResolver resolver, int myobEdition, RecordTags tags,
                    SupplierCardIdLookup supplierCardIds, DateText dates = DateText());

    int myobEdition() const { return edition_; }
    RecordTags recordTags() const { return tags_; }

    // Reads the record-id sums of one transaction (qryTerRecID_ and qryOldTerRecID_) from the
    // staging database; their first rows give the record tags. Without tags none is read.
    void openRecordIdSums(const QString& tableName, const QString& key,
                          const QDate& transactionDate);
    void setRecordIdSums(const RecordIdSums& sums);
    const RecordIdSums& recordIdSums() const { return recordIdSums_; }
    // The current (key and date) or older (key only) record tag; empty without tags.
    const QString& getRecordTag(bool current) const { return current ? currentTag_ : olderTag_; }

    // Composes one line from the current row of a sums or staging query: its account side,
    // the batch number for the memo, the staging table naming the
    // module, and the loader's StreamRetried flag. Journal modules and supplier cards replace
    // the import query's statement; a purchase invoice row is added to the purchase being
    // built (see FinishPurchase). A table that is no module composes nothing.
    void composeImportLine(const QSqlRecord& row, JournalSide side, const QString& batchNumber,
                           const QString& tableName, StreamRead streamRetried);

    // The purchase being built up from purchase invoice rows.
    const PurchaseStatement& purchase() const { return purchase_; }
    // Ends the purchase being built: applies the totals rule, closes the statement and puts
    // it into the import query, ready to execute. Returns false (and leaves the query alone)
    // when no row was added.
    bool finishPurchase();
    // Drops the purchase being built (after an error in one of its rows).
    void discardPurchase();

    // What the mapping lacks for the journal line or the purchase in hand, each as what to do
    // about it: which code, of which module, and that it is mapped on the Mapping tab. Empty
    // when every code it needed was mapped.
    const QStringList& unmappedCodes() const { return unmapped_; }

    // Credit terms of the staged batch, for supplier cards.
    CreditTerms getCreditTerms(const QString& creditTerm) const;

    // What the link changed in the texts it composed so that MYOB holds them whole: memos
    // shortened (with their full text) and texts turned into the form MYOB stores. Once each,
    // in the order met; for the run's report.
    const QStringList& textNotes() const { return textNotes_; }

private:
    void composeTransactionJournal(const ModuleInfo& module, const StagedRow& row, JournalSide side,
                                   const QString& batchNumber, StreamRead streamRetried);
    void composeGeneralJournal(const ModuleInfo& module, const StagedRow& row, JournalSide side,
                               const QString& batchNumber, StreamRead streamRetried);
    void composePurchaseRow(const StagedRow& row, StreamRead streamRetried);
    void composeSupplierCard(const StagedRow& row, StreamRead streamRetried);
    QString memo(const ModuleInfo& module, const StagedRow& row, const QString& batchNumber);
    QString supplierCardId(const QString& supplierName) const;
    // The text as MYOB stores it, or LinkError when the field cannot hold it; noted when the
    // stored form differs.
    QString fieldText(const MYOBField& field, const QString& text);
    void noteAltered(const QString& text);
    // The mapped account or tax code of a code of the row, noted in unmappedCodes() when the
    // mapping has none.
    QVariant mappedAccount(const QString& costCentre);
    QString mappedTaxCode(const QString& taxCode);
    QString freightTaxCode(const StagedRow& row);
    void noteText(const QString& note);

    const StagingDatabase& staging_;
    MYOBQuery& query_;
    MappingResolver resolver_;
    int edition_;
    RecordTags tags_;
    SupplierCardIdLookup supplierCardIds_;
    DateText dates_;
    RecordIdSums recordIdSums_;
    // Made from the sums once: every line of the transaction and its checks ask for them.
    QString currentTag_;
    QString olderTag_;
    PurchaseStatement purchase_;
    QStringList textNotes_;
    QSet<QString> notedTexts_;
    QString moduleCaption_;
    QStringList unmapped_;
};

} // namespace tervano
