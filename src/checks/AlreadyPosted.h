#pragma once

#include "common/DateText.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

class QSqlRecord;

namespace tervano {

class MYOBConnection;
class StagingDatabase;
class SupplierIndexes;
class UserInterface;

// The document number a journal memo written by the link carries after its prefix
// ("Payment No: 4711 (Smith Ltd) ..." gives "4711"); empty for memos without one of the
// known prefixes (inventory memos among them) or without " (" after the number's start.
QString getMemoDocumentNumber(const QString& memo);

// The record tag of a memo: from the first "[ID_" through the first "]" after it, or to the
// end when none follows; empty when the memo holds no tag.
QString memoRecordTag(const QString& memo);

// What MYOB already holds of the batch in hand, read once per batch so that the question
// "is this transaction posted already?" is answered from memory, never by a query per
// transaction. Journals are recognised by the record tag at the end of their memo, purchases
// by padded purchase number, date and supplier card record id. Dates are compared as text
// in the program's one date form on both sides.
//
// One object serves one batch: the lists are read before posting and again by the
// validation after it. The supplier indexes belong to the caller and outlive the batch.
class AlreadyPostedDetection {
public:
    // The date value 0: everything MYOB holds is on or after it.
    static const QDate kDateZero; // 30 December 1899

    AlreadyPostedDetection(const StagingDatabase& staging, MYOBConnection& myob,
                           const DateText& dates, const QDate& cutover, SupplierIndexes& suppliers);

    // PurchasesFrom: the earliest staged purchase invoice date; JournalsFrom: the earliest
    // date over the loaded journal modules (neither purchase invoices nor suppliers). Each is
    // DateZero when there is none, so that everything is read.
    void findEarliestDates(const QStringList& loadedModules);
    QDate purchasesFrom() const { return purchasesFrom_; }
    QDate journalsFrom() const { return journalsFrom_; }

    // Rebuild the lists from MYOB. Driver errors reach the caller.
    void readPostedPurchases();
    void readPostedJournals();
    // Adds what MYOB and the staged suppliers hold to the supplier indexes.
    void readSupplierIndexes(UserInterface& ui);

    // "PurchaseNumber;date;CardRecordID" per MYOB purchase.
    const QStringList& postedPurchases() const { return postedPurchases_.entries; }
    // "tag;document number;date" and "tag;document number" per tagged MYOB journal.
    const QStringList& postedJournals() const { return postedJournals_.entries; }
    const QStringList& postedJournalsByKey() const { return postedJournalsByKey_.entries; }
    // Whether MYOB holds any tagged journal that IsAlreadyPosted could find for a journal row.
    bool holdsTaggedJournals() const { return !postedJournals_.entries.isEmpty(); }

    // Whether MYOB holds the transaction of a loader row of the table: a staging row of
    // purchase invoices, a summed debit row of a journal module. recordTag is the current
    // record tag (with date) when current is true, the older one (without date) otherwise;
    // purchase invoices use neither.
    bool isAlreadyPosted(const QString& table, const QSqlRecord& row, const QString& recordTag,
                         bool current) const;
    // The entries IsAlreadyPosted looks for.
    QString postedPurchaseKey(const QSqlRecord& row) const;
    QString postedJournalKey(const QString& table, const QSqlRecord& row, const QString& recordTag,
                             bool current) const;

    // Whether the row is posted under the cutover date of the run.
    bool isOnOrAfterCutover(const QString& table, const QSqlRecord& row) const;
    const QDate& cutover() const { return cutover_; }

    // The supplier indexes, for purchases and supplier cards.
    bool supplierCardExists(const QString& name) const;
    QString getSupplierCardId(const QString& name) const;
    QString getSupplierRecordId(const QString& name) const;
    SupplierIndexes& supplierIndexes() const { return suppliers_; }

    const StagingDatabase& staging() const { return staging_; }
    MYOBConnection& myob() const { return myob_; }
    const DateText& dates() const { return dates_; }

private:
    // A list searched whole and without regard to letter case.
    struct TextList {
        QStringList entries;
        QSet<QString> folded;
        void clear();
        void append(const QString& entry);
        bool contains(const QString& entry) const;
    };

    QString valueText(const QVariant& value) const;

    const StagingDatabase& staging_;
    MYOBConnection& myob_;
    DateText dates_;
    QDate cutover_;
    SupplierIndexes& suppliers_;
    QDate purchasesFrom_ = kDateZero;
    QDate journalsFrom_ = kDateZero;
    TextList postedPurchases_;
    TextList postedJournals_;
    TextList postedJournalsByKey_;
};

} // namespace tervano
