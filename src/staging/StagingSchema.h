#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tervano {

class StagingDatabase;

// One column of a table the link creates itself: its name and its type as written in the
// create statement ("VARCHAR (15)", "DOUBLE PRECISION", or a domain name).
struct StagingColumnDefinition {
    const char* name;
    const char* type;
};

// The tables RecreateStagingTable (0 to 2) drops and creates.
enum StagingTableToRecreate {
    RecreatePurchaseInvoices = 0,
    RecreatePurchaseReceipts = 1,
    RecreateSuppliers = 2,
    AddCurrencyColumns = 3,
};

// A table whose currency columns the upgrade adds in place, and the position they go to.
struct CurrencyColumnsPosition {
    const char* table;
    int currencyCodePosition; // EXCHANGERATE follows at the next position
};

// The name, columns and index of the table that RecreateStagingTable (which) creates.
QString recreatedTableName(int which);
QList<StagingColumnDefinition> recreatedTableColumns(int which);
// The create statement: "CREATE TABLE " + name + " (", one line per column, ")" last.
QString recreateTableStatement(int which);
// The index on the module's key field and TRANSACTIONDATE (SUPPLIER alone for suppliers)
// that every module table carries for the per-transaction sums.
QString recreatedTableIndexStatement(int which);

// The six tables of the upgrade list, in the order the upgrade treats them.
const QList<CurrencyColumnsPosition>& currencyUpgradeList();

// The after-connect handler of the link database: brings an older schema up to date and
// resets the domain checks, one committed statement at a time. Throws LinkError with the
// database's text when a statement fails.
void upgradeStagingSchema(StagingDatabase& database);

// 0: FINANCIALPURCHASEINVOICES, 1: FINANCIALPURCHASERECEIPTS (with the LOCAL_EXCHANGE
// domain), 2: FINANCIALSUPPLIERS: dropped when present and created anew with its index,
// losing its rows. 3: the currency columns added to the six tables of the upgrade list
// that lack them, their rows kept.
void recreateStagingTable(StagingDatabase& database, int which);

} // namespace tervano
