#include "journal/TransactionKeys.h"

#include "catalogue/ModuleCatalogue.h"
#include "catalogue/StagingColumns.h"
#include "journal/ModuleSums.h"
#include "staging/StagingDatabase.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tervano {

QStringList getTransactionKeys(const StagingDatabase& staging, const QString& table,
                               const DateText& dates) {
    const ModuleInfo* module = findModule(table);
    if (module == nullptr) {
        return {};
    }
    const StagingSelect list = sums::transactionKeysStatement(table);
    QSqlQuery rows = staging.select(list.text(), list.parameters);
    const QDate today = QDate::currentDate();
    // Column positions once per result set: each record() call makes the Firebird driver look
    // up the catalogue.
    const QSqlRecord columns = rows.record();
    const int keyColumn = columns.indexOf(module->keyFieldName());
    const int dateColumn = columns.indexOf(column::kTransactionDate);
    // A column the select does not give reads as null, as QSqlRecord::value(name) gives it.
    const auto valueAt = [&rows](int column) {
        return column < 0 ? QVariant() : rows.value(column);
    };
    QStringList items;
    QSet<QString> listed;
    while (rows.next()) {
        addTransactionItem(
            items, listed,
            transactionItemForRow(*module, valueAt(keyColumn), valueAt(dateColumn), today, dates));
    }
    return items;
}

} // namespace tervano
