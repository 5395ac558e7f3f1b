#include "journal/TransactionKeys.h"

#include "catalogue/ModuleCatalogue.h"
#include "journal/ModuleSums.h"
#include "staging/StagingDatabase.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tervano {

QStringList GetTransactionKeys(const StagingDatabase& staging, const QString& table,
                               const DateText& dates) {
    const ModuleInfo* module = FindModule(table);
    if (module == nullptr) {
        return {};
    }
    const StagingSelect list = sums::TransactionListStatement(table);
    QSqlQuery rows = staging.select(list.text(), list.parameters);
    const QDate today = QDate::currentDate();
    QStringList items;
    while (rows.next()) {
        const QSqlRecord record = rows.record();
        AddTransactionItem(items,
                           TransactionItemForRow(*module, record.value(module->keyFieldName()),
                                                 record.value(QStringLiteral("TRANSACTIONDATE")),
                                                 today, dates));
    }
    return items;
}

} // namespace tervano
