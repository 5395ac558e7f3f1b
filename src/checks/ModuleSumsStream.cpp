/*
 * Hands out one journal side's summed rows a key at a time from a few ordered selects, in place of
 * one select per transaction. The constructor splits the walked keys into ranges and opens the
 * first. fetch reads one row ahead and moves to the next range when the current one runs dry.
 * rowsOfKey gathers the contiguous group for the wanted key and passes keep the groups to hold for
 * later asks. When in doubt it turns usable_ off or returns nullptr, and the caller falls back to
 * its own select.
 */
#include "checks/ModuleSumsStream.h"

#include "catalogue/ModuleCatalogue.h"
#include "catalogue/StagingColumns.h"
#include "common/LinkError.h"
#include "journal/ModuleSums.h"

#include <algorithm>

namespace tervano {

namespace {

// Text the driver could not decode may stand for different stored bytes; such a key is left
// to the transaction's own select.
bool decodable(const QString& key) {
    return !key.contains(QChar::ReplacementCharacter);
}

} // namespace

ModuleSumsStream::ModuleSumsStream(const StagingDatabase& staging, const QString& table,
                                   JournalSide side, const QStringList& walkedKeys,
                                   qsizetype keysPerRange, qsizetype keysKept)
    : staging_(staging), table_(table), side_(side), keysKept_(std::max<qsizetype>(keysKept, 1)) {
    const ModuleInfo* module = findModule(table);
    // An unknown table, or a side with no ordered statement, throws before any select is opened.
    if (module == nullptr || sums::orderedSumsStatement(table, side).isEmpty()) {
        throw LinkError(QStringLiteral("No ordered sums for %1").arg(table));
    }
    keyField_ = module->keyFieldName();
    qsizetype inRange = 0;
    for (const QString& key : walkedKeys) {
        const QString compared = comparedKey(key);
        // Empty, undecodable and repeated keys are skipped, so each range counts distinct usable
        // keys only.
        if (compared.isEmpty() || !decodable(compared) || walked_.contains(compared)) {
            continue;
        }
        walked_.insert(compared);
        // Example with keysPerRange 3 and keys a to g: a, b and c fill the first range, d starts
        // the second, and g starts the third, so rangeStarts_ is d and g.
        if (inRange == keysPerRange) {
            rangeStarts_.append(compared);
            inRange = 0;
        }
        ++inRange;
    }
    openRange(0);
}

void ModuleSumsStream::openRange(qsizetype range) {
    range_ = range;
    // Range n reads from rangeStarts_[n-1] up to rangeStarts_[n]. The first range gets an empty
    // lower bound and the last range an empty upper bound.
    const QString from = range > 0 ? rangeStarts_.at(range - 1) : QString();
    const QString below = range < rangeStarts_.size() ? rangeStarts_.at(range) : QString();
    const StagingSelect ordered = sums::orderedSumsStatement(table_, side_, from, below);
    cursor_.reset();
    cursor_.emplace(staging_, ordered.text(), ordered.parameters);
    const QSqlRecord& columns = cursor_->columns();
    keyColumn_ = columns.indexOf(keyField_);
    recordIdColumn_ = columns.indexOf(column::kRecordId);
    dateColumn_ = columns.indexOf(column::kTransactionDate);
    // rowColumns_ is the row layout without the record-id column; fetch fills it field by field.
    rowColumns_ = columns;
    if (recordIdColumn_ >= 0) {
        rowColumns_.remove(recordIdColumn_);
    }
    // usable_ only ever turns false: once a range lacks the key or date column, the stream answers
    // nothing from then on.
    usable_ = usable_ && keyColumn_ >= 0 && dateColumn_ >= 0;
}

// Only trailing spaces are cut: "AB  " becomes "AB", while " AB" stays as it is.
QString ModuleSumsStream::comparedKey(const QString& key) {
    qsizetype end = key.size();
    while (end > 0 && key.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    return key.left(end);
}

std::optional<QString> ModuleSumsStream::keyOf(const QVariant& value) const {
    if (value.isNull()) {
        return QString(); // never walked: the transaction list leaves empty keys out
    }
    // A key that is not text yields nullopt, which makes rowsOfKey turn the whole stream off.
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return comparedKey(value.toString());
}

bool ModuleSumsStream::fetch() {
    if (ended_) {
        return false;
    }
    // Empty ranges are passed over. After the last range the cursor is dropped and ended_ set, so
    // later calls return false without reading.
    while (!cursor_->next()) {
        if (range_ >= rangeStarts_.size()) {
            cursor_.reset();
            ended_ = true;
            return false;
        }
        openRange(range_ + 1);
    }
    AheadRow ahead{{rowColumns_, {}, cursor_->value(dateColumn_).toDate()},
                   keyOf(cursor_->value(keyColumn_))};
    const int columns = cursor_->columns().count();
    // column walks the cursor and field walks rowColumns_. Past the record-id column, field lags
    // column by one.
    for (int column = 0, field = 0; column < columns; ++column) {
        if (column == recordIdColumn_) {
            ahead.row.recordId = cursor_->value(column);
        } else {
            ahead.row.row.setValue(field++, cursor_->value(column));
        }
    }
    ahead_ = std::move(ahead);
    return true;
}

const QList<KeyedSumsRow>& ModuleSumsStream::keep(const QString& key, QList<KeyedSumsRow> group) {
    // Evicts the oldest groups until there is room. With keysKept_ at 1, each new group frees the
    // one handed out before, which is why a returned pointer lasts only until the next call.
    while (static_cast<qsizetype>(keptOrder_.size()) >= keysKept_) {
        kept_.erase(keptOrder_.front());
        keptOrder_.pop_front();
    }
    keptOrder_.push_back(key);
    return kept_.insert_or_assign(key, std::move(group)).first->second;
}

const QList<KeyedSumsRow>* ModuleSumsStream::rowsOfKey(const QString& key) {
    const QString wanted = comparedKey(key);
    if (!usable_ || wanted.isEmpty() || !decodable(wanted)) {
        return nullptr;
    }
    // A key asked for again within keysKept_ is answered from memory without reading.
    if (const auto kept = kept_.find(wanted); kept != kept_.end()) {
        return &kept->second;
    }
    while (ahead_ || fetch()) {
        const std::optional<QString> groupKey = ahead_->key;
        // A key that cannot be compared turns the stream off for good.
        if (!groupKey) {
            usable_ = false;
            return nullptr;
        }
        const bool taken = *groupKey == wanted;
        // Groups of keys outside the walked list are read past and dropped. A walked key that is
        // not the wanted one stays in ahead_ for its own call.
        if (!taken && walked_.contains(*groupKey)) {
            return nullptr; // another transaction's rows come first: left for its turn
        }
        QList<KeyedSumsRow> group;
        // Consumes the whole run of rows with the group's key, leaving ahead_ at the first row of
        // the next group, or empty at the end.
        do {
            if (taken) {
                group.append(std::move(ahead_->row));
            }
            ahead_.reset();
        } while (fetch() && ahead_->key == groupKey);
        if (taken) {
            return &keep(wanted, std::move(group));
        }
    }
    // The stream ended without the wanted key.
    return nullptr;
}

} // namespace tervano
