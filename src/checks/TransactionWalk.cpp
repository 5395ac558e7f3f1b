/*
 * Walks a module's staged transactions for posting and validation. It supplies each transaction's
 * key, date, record-id sums and debit or credit rows to the journal composer and to the
 * already-posted checks. While a ModuleSession is open, reads go through it, which caches prepared
 * statements by SQL text and a ModuleSumsStream per table and side. Otherwise they go straight to
 * the staging database. A table must be listed by transactions() inside the session before keyRows
 * can stream it, because streams are built from the listed keys. Wherever a stream answers
 * nullptr, the walk reads the transaction's own selects.
 */
#include "checks/TransactionWalk.h"

#include "catalogue/ModuleCatalogue.h"
#include "catalogue/StagingColumns.h"
#include "checks/AlreadyPosted.h"
#include "checks/ModuleSumsStream.h"
#include "journal/JournalComposer.h"
#include "journal/ModuleSums.h"
#include "journal/TransactionKeys.h"
#include "staging/StagingDatabase.h"

#include <QSqlQuery>

#include <algorithm>

namespace tervano {

namespace {

// The first value of the first row; null when there is no row.
QVariant firstValue(const QList<QSqlRecord>& rows) {
    // No rows, or an empty first record, gives a null value.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().value(0);
}

bool isSuppliers(const QString& table) {
    return moduleNumber(table) == module::kSuppliers;
}

} // namespace

TransactionWalk::TransactionWalk(JournalComposer& composer, const AlreadyPostedDetection& posted)
    : composer_(composer), posted_(posted) {}

TransactionWalk::~TransactionWalk() = default;

TransactionWalk::ModuleSession::ModuleSession(TransactionWalk& walk, qsizetype keysPerRange,
                                              qsizetype keysKept)
    : walk_(walk), keysPerRange_(keysPerRange), keysKept_(keysKept),
      transaction_(std::make_unique<StagingTransaction>(walk.posted_.staging())) {
    // Registers itself in walk_.session_. A second session would replace the pointer, and its
    // destructor would clear it.
    walk_.session_ = this;
}

// Unregisters first, then drops the streams and statements before the staging transaction they
// were opened under.
TransactionWalk::ModuleSession::~ModuleSession() {
    walk_.session_ = nullptr;
    streams_.clear();
    statements_.clear();
    transaction_.reset();
}

void TransactionWalk::ModuleSession::listed(const QString& table, const QStringList& items) {
    // Listing a table again replaces its keys and drops that table's streams, so the next keyRows
    // builds fresh ones over the new list.
    QStringList& keys = listedKeys_[table];
    keys.clear();
    keys.reserve(items.size());
    for (const QString& item : items) {
        keys.append(splitTransactionItem(item).key);
    }
    std::erase_if(streams_, [&table](const auto& entry) { return entry.first.first == table; });
}

const QList<KeyedSumsRow>* TransactionWalk::ModuleSession::keyRows(const QString& table,
                                                                   JournalSide side,
                                                                   const QString& key) {
    const auto keys = listedKeys_.find(table);
    // A table not listed in this session gets no stream.
    if (keys == listedKeys_.end()) {
        return nullptr;
    }
    auto found = streams_.find({table, side});
    if (found == streams_.end()) {
        std::unique_ptr<ModuleSumsStream> stream;
        // A side with no ordered statement stores a null stream, so later calls return nullptr
        // without trying to build one again.
        if (!sums::orderedSumsStatement(table, side).isEmpty()) {
            stream = std::make_unique<ModuleSumsStream>(walk_.posted_.staging(), table, side,
                                                        keys->second, keysPerRange_, keysKept_);
        }
        found = streams_.emplace(std::make_pair(table, side), std::move(stream)).first;
    }
    return found->second ? found->second->rowsOfKey(key) : nullptr;
}

// Statements are cached by SQL text; only the parameter values change from call to call.
QList<QSqlRecord> TransactionWalk::ModuleSession::rows(const StagingSelect& statement) {
    const QString text = statement.text();
    auto found = statements_.find(text);
    if (found == statements_.end()) {
        found =
            statements_.emplace(text, std::make_unique<StagingQuery>(walk_.posted_.staging(), text))
                .first;
    }
    return found->second->rows(statement.parameters);
}

QList<QSqlRecord> TransactionWalk::read(const StagingSelect& statement) const {
    if (statement.isEmpty()) {
        return {};
    }
    if (session_ != nullptr) {
        return session_->rows(statement);
    }
    return posted_.staging().selectRows(statement.text(), statement.parameters);
}

QStringList TransactionWalk::transactions(const QString& table) const {
    QStringList items = getTransactionKeys(posted_.staging(), table, posted_.dates());
    // Rows without the key or date a transaction is grouped by form none; the poster marks
    // them invalid, and neither posting nor validation walks them.
    items.removeIf([&table](const QString& item) {
        const TransactionKey key = splitTransactionItem(item);
        // Supplier records are grouped by key alone, so they need no date.
        return key.key.isEmpty() || (!isSuppliers(table) && key.dateText.isEmpty());
    });
    // Listing the items in the session is what lets keyedRows stream this table.
    if (session_ != nullptr) {
        session_->listed(table, items);
    }
    return items;
}

SummedTransaction TransactionWalk::transactionOf(const QString& item) const {
    const TransactionKey key = splitTransactionItem(item);
    // The date goes through the parsed-date cache; text that does not parse gives an invalid date,
    // which keyedRows turns away.
    return {item, key.key, parsedDate(key.dateText)};
}

RecordIdSums TransactionWalk::recordIdSums(const QString& table,
                                           const SummedTransaction& transaction) const {
    // The same sums the composer's own OpenRecordIdSums reads, through the walk's prepared
    // statements; memos without tags read none.
    RecordIdSums sums;
    if (composer_.recordTags() == RecordTags::LeftOut) {
        return sums;
    }
    if (const QList<KeyedSumsRow>* keyed = keyedRows(table, JournalSide::Debit, transaction)) {
        // The first group of the transaction's date, and the first of the key on any date,
        // as the record-id selects give them.
        for (const KeyedSumsRow& row : *keyed) {
            // current is the record id of the first group on the transaction's date, and stays
            // null when the key has none that day.
            if (row.date == transaction.date) {
                sums.current = row.recordId;
                break;
            }
        }
        // older is taken from the first group on any date, in the select's order.
        if (!keyed->isEmpty()) {
            sums.older = keyed->first().recordId;
        }
        return sums;
    }
    // Without a stream, two selects give the same two values.
    sums.current =
        firstValue(read(sums::recordIdStatement(table, transaction.key, transaction.date)));
    sums.older = firstValue(read(sums::olderRecordIdStatement(table, transaction.key)));
    return sums;
}

SummedTransaction TransactionWalk::open(const QString& table, const QString& item) const {
    const SummedTransaction transaction = transactionOf(item);
    // Supplier transactions leave the composer's record-id sums untouched.
    if (!isSuppliers(table)) {
        composer_.setRecordIdSums(recordIdSums(table, transaction));
    }
    return transaction;
}

QDate TransactionWalk::parsedDate(const QString& text) const {
    // A batch has few dates and many transactions; the locale's parser is not cheap.
    auto found = parsedDates_.constFind(text);
    if (found == parsedDates_.cend()) {
        // Results that fail to parse are cached as well, so each text is parsed once.
        found = parsedDates_.insert(text, posted_.dates().parse(text));
    }
    return *found;
}

const QList<KeyedSumsRow>* TransactionWalk::keyedRows(const QString& table, JournalSide side,
                                                      const SummedTransaction& transaction) const {
    // Streams serve only a session's walk, a valid date and tables other than suppliers.
    if (session_ == nullptr || !transaction.date.isValid() || isSuppliers(table)) {
        return nullptr;
    }
    return session_->keyRows(table, side, transaction.key);
}

QList<QSqlRecord> TransactionWalk::sideRows(const QString& table, JournalSide side,
                                            const SummedTransaction& transaction) const {
    if (const QList<KeyedSumsRow>* keyed = keyedRows(table, side, transaction)) {
        QList<QSqlRecord> lines;
        for (const KeyedSumsRow& row : *keyed) {
            // Stream rows cover every date of the key, so the transaction's date is filtered here.
            // Both paths apply the cutover filter to each row.
            if (row.date == transaction.date && posted_.isOnOrAfterCutover(table, row.row)) {
                lines.append(row.row);
            }
        }
        return lines;
    }
    const StagingSelect select =
        side == JournalSide::Debit
            ? sums::debitSumsStatement(table, transaction.key, transaction.date)
            : sums::creditSumsStatement(table, transaction.key, transaction.date);
    QList<QSqlRecord> lines;
    for (const QSqlRecord& row : read(select)) {
        if (posted_.isOnOrAfterCutover(table, row)) {
            lines.append(row);
        }
    }
    return lines;
}

QList<QSqlRecord> TransactionWalk::purchaseRows(const QString& table) const {
    // Rows with a blank batch number or a null date are dropped.
    QList<QSqlRecord> rows = read(sums::transactionListStatement(table));
    rows.removeIf([](const QSqlRecord& row) {
        return row.value(column::kInvoiceBatchNo).toString().trimmed().isEmpty() ||
               row.value(column::kTransactionDate).isNull();
    });
    return rows;
}

bool TransactionWalk::isPosted(const QString& table, const QSqlRecord& row) const {
    // Posted under either the current tag or the older tag.
    return isPostedUnder(table, row, composer_.getRecordTag(true), composer_.getRecordTag(false));
}

bool TransactionWalk::isPostedUnder(const QString& table, const QSqlRecord& row,
                                    const QString& currentTag, const QString& olderTag) const {
    return posted_.isAlreadyPosted(table, row, currentTag, true) ||
           posted_.isAlreadyPosted(table, row, olderTag, false);
}

bool TransactionWalk::foundInMYOB(const QString& table, const QString& item) const {
    // Suppliers, or a company file holding no tagged journals, answer false without reading.
    if (isSuppliers(table) || !posted_.holdsTaggedJournals()) {
        return false;
    }
    const SummedTransaction transaction = transactionOf(item);
    const RecordIdSums sums = recordIdSums(table, transaction);
    // The tags come straight from the sums rather than from the composer, so unlike open this
    // leaves the composer's state unchanged.
    const QString currentTag = getRecordTag(sums, true, composer_.recordTags());
    const QString olderTag = getRecordTag(sums, false, composer_.recordTags());
    // Only the debit side is tested; any single posted row is enough.
    const QList<QSqlRecord> lines = sideRows(table, JournalSide::Debit, transaction);
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QSqlRecord& row) {
        return isPostedUnder(table, row, currentTag, olderTag);
    });
}

} // namespace tervano
