#pragma once

#include "journal/JournalAmounts.h"
#include "staging/StagingDatabase.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <deque>
#include <map>
#include <optional>

namespace tervano {

// One summed row of a module, with the record-id sum of its group (null when the select gives
// none) and its date.
struct KeyedSumsRow {
    QSqlRecord row;
    QVariant recordId;
    QDate date;
};

// The summed rows of one side of a journal module, read by ordered selects over ranges of key
// values (sums::OrderedSumsStatement) instead of one select per transaction, and handed out a
// key value at a time as the walk asks for them. Each range holds a few thousand of the
// listed keys, so that the database sorts no more than that at a time.
//
// The select orders by its grouping columns, the key first, so the rows of one key value come
// together, and a range holds all rows of each of its keys. A key's rows are those the database's
// own comparison would pick with "key=:FLT": text equal once trailing blanks are ignored. Where the
// stream cannot be sure of that (a key that is no text, or text the driver could not decode) or the
// rows asked for are neither kept nor next in the stream, it answers nothing and the caller reads
// the transaction's own select; so what the walk gets never depends on the stream.
class ModuleSumsStream {
public:
    // walkedKeys: the keys of the transaction list in its order, as items give them; groups
    // of other keys are passed over. Throws LinkError when the module has no ordered sums.
    // keysPerRange: how many of them one select reads at most. keysKept: how many of the keys
    // last handed out can be asked for again (at least one), for a caller that looks ahead of
    // the transaction in hand.
    ModuleSumsStream(const StagingDatabase& staging, const QString& table, JournalSide side,
                     const QStringList& walkedKeys, qsizetype keysPerRange, qsizetype keysKept = 1);

    // The rows of key on every date, in the order of the select; nullptr when the stream
    // cannot give them. Valid until the next call.
    const QList<KeyedSumsRow>* rowsOfKey(const QString& key);

    // The key as the database compares it: trailing blanks do not count.
    static QString comparedKey(const QString& key);

private:
    // A row read ahead, with the compared key of its key value; nullopt when the key cannot be
    // compared here.
    struct AheadRow {
        KeyedSumsRow row;
        std::optional<QString> key;
    };
    std::optional<QString> keyOf(const QVariant& value) const;
    bool fetch();
    // Keeps a group handed out, letting the oldest go beyond keysKept_.
    const QList<KeyedSumsRow>& keep(const QString& key, QList<KeyedSumsRow> group);
    void openRange(qsizetype range);

    const StagingDatabase& staging_;
    QString table_;
    JournalSide side_;
    QString keyField_;
    // Where each range after the first begins.
    QStringList rangeStarts_;
    qsizetype range_ = 0;
    std::optional<StagingCursor> cursor_;
    int keyColumn_ = -1;
    int recordIdColumn_ = -1;
    int dateColumn_ = -1;
    QSqlRecord rowColumns_; // the select's columns without the record-id sum
    QSet<QString> walked_;
    bool usable_ = true;

    // The groups last handed out by compared key, and their keys oldest first.
    std::map<QString, QList<KeyedSumsRow>> kept_;
    std::deque<QString> keptOrder_;
    qsizetype keysKept_;
    // The first row of the next group.
    std::optional<AheadRow> ahead_;
    bool ended_ = false;
};

} // namespace tervano
