#include "checks/ModuleSumsStream.h"

#include "catalogue/ModuleCatalogue.h"
#include "common/LinkError.h"
#include "journal/ModuleSums.h"

namespace tervano {

namespace {

const QString kRecordIdColumn = QStringLiteral("TERRECID");
const QString kDateColumn = QStringLiteral("TRANSACTIONDATE");

// Text the driver could not decode may stand for different stored bytes; such a key is left
// to the transaction's own select.
bool decodable(const QString& key) {
    return !key.contains(QChar::ReplacementCharacter);
}

} // namespace

ModuleSumsStream::ModuleSumsStream(const StagingDatabase& staging, const QString& table,
                                   JournalSide side, const QStringList& walkedKeys,
                                   qsizetype keysPerRange)
    : staging_(staging), table_(table), side_(side) {
    const ModuleInfo* module = FindModule(table);
    if (module == nullptr || sums::OrderedSumsStatement(table, side).isEmpty()) {
        throw LinkError(QStringLiteral("No ordered sums for %1").arg(table));
    }
    keyField_ = module->keyFieldName();
    qsizetype inRange = 0;
    for (const QString& key : walkedKeys) {
        const QString compared = ComparedKey(key);
        if (compared.isEmpty() || !decodable(compared) || walked_.contains(compared)) {
            continue;
        }
        walked_.insert(compared);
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
    const QString from = range > 0 ? rangeStarts_.at(range - 1) : QString();
    const QString below = range < rangeStarts_.size() ? rangeStarts_.at(range) : QString();
    const StagingSelect ordered = sums::OrderedSumsStatement(table_, side_, from, below);
    cursor_.reset();
    cursor_.emplace(staging_, ordered.text(), ordered.parameters);
    const QSqlRecord& columns = cursor_->columns();
    keyColumn_ = columns.indexOf(keyField_);
    recordIdColumn_ = columns.indexOf(kRecordIdColumn);
    dateColumn_ = columns.indexOf(kDateColumn);
    usable_ = usable_ && keyColumn_ >= 0 && dateColumn_ >= 0;
}

QString ModuleSumsStream::ComparedKey(const QString& key) {
    qsizetype end = key.size();
    while (end > 0 && key.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    return key.left(end);
}

std::optional<QString> ModuleSumsStream::keyOf(const QSqlRecord& row) const {
    const QVariant value = row.value(keyColumn_);
    if (value.isNull()) {
        return QString(); // never walked: the transaction list leaves empty keys out
    }
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return ComparedKey(value.toString());
}

bool ModuleSumsStream::fetch() {
    if (ended_) {
        return false;
    }
    QSqlRecord row;
    while (!cursor_->next(row)) {
        if (range_ >= rangeStarts_.size()) {
            cursor_.reset();
            ended_ = true;
            return false;
        }
        openRange(range_ + 1);
    }
    ahead_ = std::move(row);
    return true;
}

KeyedSumsRow ModuleSumsStream::keyedRow(const QSqlRecord& row) const {
    KeyedSumsRow keyed{row, {}, row.value(dateColumn_).toDate()};
    if (recordIdColumn_ >= 0) {
        keyed.recordId = row.value(recordIdColumn_);
        keyed.row.remove(recordIdColumn_);
    }
    return keyed;
}

const QList<KeyedSumsRow>* ModuleSumsStream::RowsOfKey(const QString& key) {
    const QString wanted = ComparedKey(key);
    if (!usable_ || wanted.isEmpty() || !decodable(wanted)) {
        return nullptr;
    }
    if (hasCurrent_ && currentKey_ == wanted) {
        return &current_;
    }
    while (ahead_ || fetch()) {
        const std::optional<QString> groupKey = keyOf(*ahead_);
        if (!groupKey) {
            usable_ = false;
            return nullptr;
        }
        const bool taken = *groupKey == wanted;
        if (!taken && walked_.contains(*groupKey)) {
            return nullptr; // another transaction's rows come first: left for its turn
        }
        if (taken) {
            current_.clear();
            currentKey_ = wanted;
            hasCurrent_ = true;
        }
        do {
            if (taken) {
                current_.append(keyedRow(*ahead_));
            }
            ahead_.reset();
        } while (fetch() && keyOf(*ahead_) == groupKey);
        if (taken) {
            return &current_;
        }
    }
    return nullptr;
}

} // namespace tervano
