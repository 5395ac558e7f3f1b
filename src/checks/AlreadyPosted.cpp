/*
 * Reads once per batch what MYOB already holds into case-insensitive text lists, then answers
 * whether a staged row is posted by building the matching key from the row and looking it up.
 * findEarliestDates should run before the reads: it sets the lower date bounds, which otherwise
 * stay at kDateZero so that everything is read. Purchases are keyed as padded number, date and
 * supplier card record id. Journals are keyed as record tag and memo document number, with or
 * without the date. Supplier lookups go straight to the caller's SupplierIndexes.
 */
#include "checks/AlreadyPosted.h"

#include "catalogue/ModuleCatalogue.h"
#include "catalogue/StagingColumns.h"
#include "checks/CutoverFilter.h"
#include "checks/SupplierIndexes.h"
#include "common/MYOBText.h"
#include "common/TextHelpers.h"
#include "journal/ModuleSums.h"
#include "myob/MYOBQuery.h"
#include "staging/StagingDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <array>

namespace tervano {

const QDate AlreadyPostedDetection::kDateZero(1899, 12, 30);

namespace {

// memoRecordTag starts a tag at the first occurrence of this text.
const QString kTagStart = QStringLiteral("[ID_");

// The number is cut at a fixed position that assumes the memo begins with the prefix, even though
// the prefix is matched anywhere in the memo.
struct DocumentPrefix {
    const char* text;
    int start; // counted from 1: where the number starts in a memo that begins with the text
};

// Looked for in this order; the first found anywhere in the memo decides.
constexpr std::array<DocumentPrefix, 6> kDocumentPrefixes{{
    {"Deposit No:", 12},
    {"Payment No:", 12},
    {"Order No:", 10},
    {"Receipt No:", 12},
    {"Bank Deposit:", 14},
    {"Invoice No:", 12},
}};

// The earliest date a staging select returns; a null result (no rows, or only undated
// ones) is the date value 0, so that nothing of MYOB is left unread.
QDate earliestDate(const StagingDatabase& staging, const QString& sql) {
    QSqlQuery query = staging.select(sql);
    if (!query.next()) {
        return AlreadyPostedDetection::kDateZero;
    }
    const QVariant value = query.value(0);
    // A missing or null minimum falls back to date zero rather than an invalid date, so the later
    // ">=" parameters stay usable.
    if (value.isNull() || !value.isValid()) {
        return AlreadyPostedDetection::kDateZero;
    }
    // A driver may return the minimum as a date-time; only its date part is kept.
    const QDate date =
        value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
    return date.isValid() ? date : AlreadyPostedDetection::kDateZero;
}

} // namespace

QString getMemoDocumentNumber(const QString& memo) {
    for (const DocumentPrefix& prefix : kDocumentPrefixes) {
        if (!memo.contains(QLatin1String(prefix.text))) {
            continue;
        }
        // With "Payment No: 4711 (Smith Ltd)", start is 11 and " (" is found at 16. mid(11, 5)
        // gives " 4711", which trimControls then trims.
        const qsizetype start = prefix.start - 1;
        // " (" is looked for from the memo's start, not from the number. If it lies at or before
        // start, the memo yields no number.
        const qsizetype end = memo.indexOf(QLatin1String(" ("));
        if (end <= start) {
            return {};
        }
        return trimControls(memo.mid(start, end - start));
    }
    return {};
}

QString memoRecordTag(const QString& memo) {
    const qsizetype start = memo.indexOf(kTagStart);
    if (start < 0) {
        return {};
    }
    // The ']' is looked for only after the tag start. With none, the tag runs to the memo's end.
    const qsizetype end = memo.indexOf(QLatin1Char(']'), start);
    return end < 0 ? memo.mid(start) : memo.mid(start, end - start + 1);
}

void AlreadyPostedDetection::TextList::clear() {
    entries.clear();
    folded.clear();
}

void AlreadyPostedDetection::TextList::append(const QString& entry) {
    entries.append(entry);
    // entries keep the original text in order, duplicates included. The folded set gives the
    // case-insensitive whole-entry lookup.
    folded.insert(entry.toCaseFolded());
}

bool AlreadyPostedDetection::TextList::contains(const QString& entry) const {
    return folded.contains(entry.toCaseFolded());
}

AlreadyPostedDetection::AlreadyPostedDetection(const StagingDatabase& staging, MYOBConnection& myob,
                                               const DateText& dates, const QDate& cutover,
                                               SupplierIndexes& suppliers)
    : staging_(staging), myob_(myob), dates_(dates), cutover_(cutover), suppliers_(suppliers) {}

QString AlreadyPostedDetection::valueText(const QVariant& value) const {
    return stagedValueText(value, dates_);
}

void AlreadyPostedDetection::readSupplierIndexes(UserInterface& ui) {
    suppliers_.readSupplierIndexes(myob_, staging_, ui);
}

bool AlreadyPostedDetection::supplierCardExists(const QString& name) const {
    return suppliers_.supplierCardExists(name);
}

QString AlreadyPostedDetection::getSupplierCardId(const QString& name) const {
    return suppliers_.getSupplierCardId(name);
}

QString AlreadyPostedDetection::getSupplierRecordId(const QString& name) const {
    return suppliers_.getSupplierRecordId(name);
}

bool AlreadyPostedDetection::isOnOrAfterCutover(const QString& table, const QSqlRecord& row) const {
    return tervano::isOnOrAfterCutover(table, row, cutover_);
}

void AlreadyPostedDetection::findEarliestDates(const QStringList& loadedModules) {
    // This bound is read whatever modules were loaded.
    purchasesFrom_ = earliestDate(
        staging_,
        QStringLiteral("select min(TRANSACTIONDATE) as MinDate from FINANCIALPURCHASEINVOICES"));

    // found makes the first journal module's date the starting minimum even when it is date zero.
    // A module with no dated rows yields date zero and so widens the read to everything.
    bool found = false;
    QDate journalsFrom = kDateZero;
    for (const QString& table : loadedModules) {
        const ModuleInfo* module = findModule(table);
        if (!module || !module->isJournal()) {
            continue;
        }
        // The catalogue's own name goes into the statement, never the caller's text.
        const QDate date = earliestDate(
            staging_, QStringLiteral("select min(TRANSACTIONDATE) from ") + module->tableName());
        if (!found || date < journalsFrom) {
            journalsFrom = date;
            found = true;
        }
    }
    journalsFrom_ = journalsFrom;
}

void AlreadyPostedDetection::readPostedPurchases() {
    // Clearing first lets the validation after posting replace the lists read before it.
    postedPurchases_.clear();
    MYOBQuery query(myob_, QStringLiteral("qryPostedPurchases_"));
    query.setSQL({QStringLiteral("Select PurchaseNumber,PurchaseDate, CardRecordID from Purchases"),
                  QStringLiteral("where PurchaseDate>=:PurchaseDate")});
    query.setParam(QStringLiteral("PurchaseDate"), purchasesFrom_);
    query.open();
    while (query.next()) {
        // The parts and their order must match postedPurchaseKey exactly, dates included, since
        // lookup compares whole text.
        postedPurchases_.append(
            query.fieldValue(QStringLiteral("PurchaseNumber")).toString() + QLatin1Char(';') +
            valueText(query.fieldValue(QStringLiteral("PurchaseDate"))) + QLatin1Char(';') +
            valueText(query.fieldValue(QStringLiteral("CardRecordID"))));
    }
}

void AlreadyPostedDetection::readPostedJournals() {
    postedJournals_.clear();
    postedJournalsByKey_.clear();
    MYOBQuery query(myob_, QStringLiteral("qryPostedJournals_"));
    query.setSQL({QStringLiteral("Select Date,Memo from GeneralJournals where Date>=:JourDate")});
    query.setParam(QStringLiteral("JourDate"), journalsFrom_);
    query.open();
    while (query.next()) {
        const QString memo = query.fieldValue(QStringLiteral("Memo")).toString();
        const QString tag = memoRecordTag(memo);
        // Journals without a record tag are ignored.
        if (tag.isEmpty()) {
            continue;
        }
        // byKey is the shared prefix: postedJournalsByKey_ holds it alone, and postedJournals_
        // holds it with the date appended.
        const QString byKey = tag + QLatin1Char(';') + getMemoDocumentNumber(memo);
        postedJournals_.append(byKey + QLatin1Char(';') +
                               valueText(query.fieldValue(QStringLiteral("Date"))));
        postedJournalsByKey_.append(byKey);
    }
}

QString AlreadyPostedDetection::postedPurchaseKey(const QSqlRecord& row) const {
    // The row's supplier name is turned into the card record id through the supplier indexes, so
    // the key matches MYOB's CardRecordID.
    return padPurchaseNumber(myobStoredText(row.value(column::kInvoiceBatchNo).toString())) +
           QLatin1Char(';') + valueText(row.value(column::kTransactionDate)) + QLatin1Char(';') +
           suppliers_.getSupplierRecordId(row.value(column::kSupplier).toString());
}

QString AlreadyPostedDetection::postedJournalKey(const QString& table, const QSqlRecord& row,
                                                 const QString& recordTag, bool current) const {
    const ModuleInfo* module = findModule(table);
    if (!module || !module->isJournal()) {
        // For a name that is no journal module, the key is the tag alone. No entry holds only a
        // tag, so such rows never match.
        return recordTag;
    }
    // Inventory memos yield no document number, so their key carries an empty number to match.
    const QString number =
        module->number == module::kInventory
            ? QString()
            : trimControls(myobStoredText(valueText(row.value(module->keyFieldName()))));
    QString key = recordTag + QLatin1Char(';') + number;
    // The date is appended only for the current tag form, matching postedJournals_. The older form
    // matches postedJournalsByKey_.
    if (current) {
        key += QLatin1Char(';') + valueText(row.value(column::kTransactionDate));
    }
    return key;
}

bool AlreadyPostedDetection::isAlreadyPosted(const QString& table, const QSqlRecord& row,
                                             const QString& recordTag, bool current) const {
    // Purchase invoices ignore recordTag and current.
    if (moduleNumber(table) == module::kPurchaseInvoices) {
        return postedPurchases_.contains(postedPurchaseKey(row));
    }
    const TextList& journals = current ? postedJournals_ : postedJournalsByKey_;
    // Most batches are new to MYOB: no key to build when nothing can match it.
    return !journals.entries.isEmpty() &&
           journals.contains(postedJournalKey(table, row, recordTag, current));
}

} // namespace tervano
