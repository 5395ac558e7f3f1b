/*
 * Builds the staging SELECT statements a posting run needs for one module: the transaction list or
 * its keys, debit and credit sums, record-id sums, and sums ordered by key within an optional key
 * range. Each statement is a list of text lines plus named parameters. Every builder looks the
 * module up by table name and returns an empty StagingSelect when the table is no module or the
 * module does not suit that statement. The file also renders staged values as text, builds and
 * splits "key,date" transaction items, reads and writes comma-separated lists with quoting, and
 * decides which rows a cutover date skips.
 */
#include "journal/ModuleSums.h"

#include "catalogue/StagingColumns.h"
#include "common/DateText.h"
#include "common/NumberText.h"
#include "common/TextHelpers.h"

#include <QDateTime>

namespace tervano {

namespace sums {

namespace {

// These names must match the ":FLT" and ":TRANSDATE" placeholders written by keyFilter and
// dateFilter.
const QString kKeyParameter = QStringLiteral("FLT");
const QString kDateParameter = QStringLiteral("TRANSDATE");

QString keyFilter(const ModuleInfo& module) {
    return QStringLiteral("where ") + module.keyFieldName() + QStringLiteral("=:FLT");
}

// The fragment starts with "and", so it can only follow keyFilter's "where" line.
QString dateFilter() {
    return QStringLiteral("and TRANSACTIONDATE=:TRANSDATE");
}

// Select line, optional filter lines and the grouping line (left out when the module has none).
StagingSelect build(const QString& select, const ModuleInfo& module, QStringList filters,
                    const QString& grouping) {
    StagingSelect statement;
    // The table name is appended directly after the select text, so that text must end with its
    // "from " keyword, as the select built in transactionKeysStatement does.
    statement.lines.append(select + module.tableName());
    statement.lines.append(filters);
    if (!grouping.isEmpty()) {
        statement.lines.append(grouping);
    }
    return statement;
}

// The columns of a grouping fragment (" group by A,B,..."), each trimmed; none for a fragment
// that groups nothing.
QStringList groupingColumns(const QString& grouping) {
    const QString groupBy = QStringLiteral("group by ");
    const QString trimmed = grouping.trimmed();
    // For example, " group by KEY, TRANSACTIONDATE " yields ["KEY", "TRANSACTIONDATE"]. The prefix
    // check ignores letter case.
    if (!trimmed.startsWith(groupBy, Qt::CaseInsensitive)) {
        return {};
    }
    QStringList columns = trimmed.mid(groupBy.size()).split(QLatin1Char(','));
    for (QString& column : columns) {
        column = column.trimmed();
    }
    return columns;
}

void bindKey(StagingSelect& statement, const QString& key) {
    statement.parameters.insert(kKeyParameter, key);
}

void bindDate(StagingSelect& statement, const QDate& date) {
    statement.parameters.insert(kDateParameter, date);
}

} // namespace

// The module's complete debit select, with no filter and no parameters.
StagingSelect transactionListStatement(const QString& tableName) {
    const ModuleInfo* module = findModule(tableName);
    if (!module) {
        return {};
    }
    const QString table = module->tableName();
    return build(getDebitSelect(table), *module, {}, getDebitGrouping(table));
}

StagingSelect transactionKeysStatement(const QString& tableName) {
    const ModuleInfo* module = findModule(tableName);
    if (!module) {
        return {};
    }
    const QString table = module->tableName();
    const QString grouping = getDebitGrouping(table);
    const QStringList columns = groupingColumns(grouping);
    const QString key = module->keyFieldName();
    const QString date = column::kTransactionDate;
    // Selecting only the key and the date is valid with this grouping only when both are grouping
    // columns. Otherwise the full transaction list is returned instead.
    if (!columns.contains(key, Qt::CaseInsensitive) ||
        !columns.contains(date, Qt::CaseInsensitive)) {
        return transactionListStatement(table);
    }
    return build(QStringLiteral("select ") + key + QLatin1Char(',') + date +
                     QStringLiteral(" from "),
                 *module, {}, grouping);
}

StagingSelect debitSumsStatement(const QString& tableName, const QString& key,
                                 const QDate& transactionDate) {
    const ModuleInfo* module = findModule(tableName);
    if (!module) {
        return {};
    }
    const QString table = module->tableName();
    // Purchase invoices are read as the whole list, so the key and date passed in are ignored.
    if (module->number == module::kPurchaseInvoices) {
        return transactionListStatement(table);
    }
    // Supplier rows carry no transaction date, so they are filtered by key alone.
    if (module->number == module::kSuppliers) {
        StagingSelect statement =
            build(getDebitSelect(table), *module, {keyFilter(*module)}, getDebitGrouping(table));
        bindKey(statement, key);
        return statement;
    }
    StagingSelect statement = build(getDebitSelect(table), *module,
                                    {keyFilter(*module), dateFilter()}, getDebitGrouping(table));
    bindKey(statement, key);
    bindDate(statement, transactionDate);
    return statement;
}

StagingSelect creditSumsStatement(const QString& tableName, const QString& key,
                                  const QDate& transactionDate) {
    const ModuleInfo* module = findModule(tableName);
    // Only journal modules have a credit side.
    if (!module || !module->isJournal()) {
        return {};
    }
    const QString table = module->tableName();
    StagingSelect statement = build(getCreditSelect(table), *module,
                                    {keyFilter(*module), dateFilter()}, getCreditGrouping(table));
    bindKey(statement, key);
    bindDate(statement, transactionDate);
    return statement;
}

StagingSelect recordIdStatement(const QString& tableName, const QString& key,
                                const QDate& transactionDate) {
    const ModuleInfo* module = findModule(tableName);
    if (!module || !module->hasRecordId) {
        return {};
    }
    const QString table = module->tableName();
    // Record ids are grouped with the debit grouping, so there is one sum per debit group.
    StagingSelect statement = build(getRecordIdSelect(table), *module,
                                    {keyFilter(*module), dateFilter()}, getDebitGrouping(table));
    bindKey(statement, key);
    bindDate(statement, transactionDate);
    return statement;
}

StagingSelect olderRecordIdStatement(const QString& tableName, const QString& key) {
    const ModuleInfo* module = findModule(tableName);
    if (!module || !module->hasRecordId) {
        return {};
    }
    const QString table = module->tableName();
    StagingSelect statement =
        build(getRecordIdSelect(table), *module, {keyFilter(*module)}, getDebitGrouping(table));
    bindKey(statement, key);
    return statement;
}

StagingSelect orderedSumsStatement(const QString& tableName, JournalSide side,
                                   const QString& keysFrom, const QString& keysBelow) {
    const ModuleInfo* module = findModule(tableName);
    if (!module || !module->isJournal()) {
        return {};
    }
    const QString table = module->tableName();
    const bool debit = side == JournalSide::Debit;
    const QString grouping = debit ? getDebitGrouping(table) : getCreditGrouping(table);
    const QStringList columns = groupingColumns(grouping);
    // The "order by" repeats the grouping columns, so requiring the key as the first column makes
    // rows come back sorted by key first.
    if (columns.isEmpty() ||
        columns.first().compare(module->keyFieldName(), Qt::CaseInsensitive) != 0) {
        return {};
    }
    QString select = debit ? getDebitSelect(table) : getCreditSelect(table);
    // On the debit side the record-id sum is placed first in the column list as TERRECID. This
    // needs a select that starts with "select "; any other form gives an empty statement.
    if (debit && module->hasRecordId) {
        const QString selectWord = QStringLiteral("select ");
        if (!select.startsWith(selectWord, Qt::CaseInsensitive)) {
            return {};
        }
        select = selectWord + QStringLiteral("sum(SYSUNIQUEID) as TERRECID,") +
                 select.mid(selectWord.size());
    }
    QStringList filters;
    const QString key = module->keyFieldName();
    // The key range is half-open: keys at or above KEYFROM and below KEYBELOW. An empty bound
    // leaves that side open; for example, a keysFrom value with an empty keysBelow gives only
    // "where KEY>=:KEYFROM".
    if (!keysFrom.isEmpty()) {
        filters.append(key + QStringLiteral(">=:KEYFROM"));
    }
    if (!keysBelow.isEmpty()) {
        filters.append(key + QStringLiteral("<:KEYBELOW"));
    }
    if (!filters.isEmpty()) {
        filters.first().prepend(QStringLiteral("where "));
        for (qsizetype i = 1; i < filters.size(); ++i) {
            filters[i].prepend(QStringLiteral("and "));
        }
    }
    StagingSelect statement = build(select, *module, filters, grouping);
    if (!keysFrom.isEmpty()) {
        statement.parameters.insert(QStringLiteral("KEYFROM"), keysFrom);
    }
    if (!keysBelow.isEmpty()) {
        statement.parameters.insert(QStringLiteral("KEYBELOW"), keysBelow);
    }
    statement.lines.append(QStringLiteral(" order by ") + columns.join(QLatin1Char(',')));
    return statement;
}

} // namespace sums

// Null or invalid values become empty text. Doubles and floats go through numberText. A date-time
// keeps only its date part, rendered like a plain date.
QString stagedValueText(const QVariant& value, const DateText& dates) {
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::QDate:
        return dates.render(value.toDate());
    case QMetaType::QDateTime:
        return dates.render(value.toDateTime().date());
    default:
        return value.toString();
    }
}

QString transactionItem(const QString& key, const QString& dateText) {
    return key + QLatin1Char(',') + dateText;
}

QString transactionItemForRow(const ModuleInfo& module, const QVariant& keyValue,
                              const QVariant& transactionDate, const QDate& today,
                              const DateText& dates) {
    const QString key = stagedValueText(keyValue, dates);
    // Suppliers have no transaction date, so their item uses today's date instead.
    if (module.number == module::kSuppliers) {
        return transactionItem(key, dates.render(today));
    }
    return transactionItem(key, stagedValueText(transactionDate, dates));
}

// This overload searches the list linearly. The overload below checks a set instead, and the
// caller must keep that set in step with the list.
void addTransactionItem(QStringList& items, const QString& item) {
    if (!items.contains(item, Qt::CaseSensitive)) {
        items.append(item);
    }
}

void addTransactionItem(QStringList& items, QSet<QString>& listed, const QString& item) {
    if (!listed.contains(item)) {
        listed.insert(item);
        items.append(item);
    }
}

// The split happens at the last comma, so a key that itself contains commas survives: "AB,C,x"
// splits into key "AB,C" and date "x". Text with no comma becomes the key with an empty date.
TransactionKey splitTransactionItem(const QString& item) {
    const qsizetype comma = item.lastIndexOf(QLatin1Char(','));
    if (comma < 0) {
        return {trimControls(item), QString()};
    }
    return {trimControls(item.left(comma)), trimControls(item.mid(comma + 1))};
}

namespace {

// Empty items are quoted so that a list holding one empty item writes as "\"\"" rather than as an
// empty text, which fromCommaText reads back as no items at all.
bool needsQuotes(const QString& item) {
    if (item.isEmpty()) {
        return true;
    }
    for (const QChar c : item) {
        if (c.unicode() <= 0x20 || c == QLatin1Char(',') || c == QLatin1Char('"')) {
            return true;
        }
    }
    return false;
}

} // namespace

// For example, ["a b", "c"] is written as "\"a b\",c", and an item a"b is written as "a""b" inside
// quotes.
QString toCommaText(const QStringList& items) {
    QStringList written;
    written.reserve(items.size());
    for (const QString& item : items) {
        if (needsQuotes(item)) {
            QString quoted = item;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            written.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
        } else {
            written.append(item);
        }
    }
    return written.join(QLatin1Char(','));
}

// Quoted items may contain commas and doubled quotes; any text after a closing quote is kept up to
// the next comma.
QStringList fromCommaText(const QString& text) {
    QStringList items;
    if (text.isEmpty()) {
        return items;
    }
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (true) {
        QString item;
        if (pos < size && text.at(pos) == QLatin1Char('"')) {
            ++pos;
            while (pos < size) {
                if (text.at(pos) == QLatin1Char('"')) {
                    if (pos + 1 < size && text.at(pos + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += text.at(pos++);
            }
            // Anything between a closing quote and the next comma belongs to the item.
            const qsizetype comma = text.indexOf(QLatin1Char(','), pos);
            const qsizetype end = comma < 0 ? size : comma;
            item += text.mid(pos, end - pos);
            pos = end;
        } else {
            const qsizetype comma = text.indexOf(QLatin1Char(','), pos);
            const qsizetype end = comma < 0 ? size : comma;
            item = text.mid(pos, end - pos);
            pos = end;
        }
        items.append(item);
        // A trailing comma yields a final empty item: "a," parses to ["a", ""].
        if (pos >= size) {
            break;
        }
        ++pos; // the comma
    }
    return items;
}

// Supplier rows are never skipped, and an invalid cutover skips nothing. With a valid cutover,
// rows without a valid date are skipped, as are rows dated before it; a row dated on the cutover
// day is kept.
bool skippedByCutover(const ModuleInfo& module, const QDate& rowDate, const QDate& cutover) {
    if (module.number == module::kSuppliers || !cutover.isValid()) {
        return false;
    }
    return !rowDate.isValid() || rowDate < cutover;
}

} // namespace tervano
