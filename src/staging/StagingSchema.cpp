/*
 * Brings the staging schema up to date each time the database is opened. Three tables are rebuilt
 * from the column lists below when they lack the currency columns, which drops their rows. Six
 * others get the two currency columns added in place at fixed positions, and three domains get
 * their checks adjusted. Each step reads the catalogue first, so a database already up to date is
 * left unchanged. Statements go through StagingDatabase::execute, so outside a StagingTransaction
 * each commits alone, and a failure partway leaves the earlier steps in place.
 */
#include "staging/StagingSchema.h"

#include "catalogue/StagingColumns.h"
#include "common/LinkError.h"
#include "staging/StagingDatabase.h"

#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace tervano {

namespace {

// List order is the table's column order. A type is either a plain SQL type or the name of a
// domain, which must already exist when the table is created.
const QList<StagingColumnDefinition> kPurchaseInvoiceColumns = {
    {"TRANSACTIONDATE", "DATE"},
    {"INVOICEBATCHNO", "VARCHAR (15)"},
    {"SUPPLIERINVNO", "VARCHAR (20)"},
    {"INVOICESTYLE", "PURCHASEINVOICE_STYLE"},
    {"INVOICEREFERENCE", "VARCHAR (50)"},
    {"SUPPLIER", "VARCHAR (50)"},
    {"SUPPLIERTYPE", "VARCHAR (20)"},
    {"CREDITTERM", "VARCHAR (20)"},
    {"CODETYPE", "CODE_TYPE"},
    {"LINECODE", "VARCHAR (50)"},
    {"LINEDESCRIPTION", "VARCHAR (100)"},
    {"CATEGORY", "VARCHAR (20)"},
    {"ANALYSISGROUP", "VARCHAR (20)"},
    {"FINANCIALCOST", "CURRENCY_2DEC"},
    {"TAXCODE", "VARCHAR (10)"},
    {"FINANCIALTAX", "CURRENCY_2DEC"},
    {"DEBITCOSTCENTRECODE", "VARCHAR (50)"},
    {"CREDITCOSTCENTRECODE", "VARCHAR (50)"},
    {"BATCHFILENO", "DOUBLE PRECISION"},
    {"TRANSACTIONSTATUS", "FINANCIALTRANS_STATUS"},
    {"TRANSACTIONMESSAGE", "VARCHAR (300)"},
    {"FREIGHTCOST", "CURRENCY_2DEC"},
    {"FREIGHTTAX", "CURRENCY_2DEC"},
    {"FREIGHTTAXCODE", "VARCHAR (10)"},
    {"CURRENCYCODE", "VARCHAR (3)"},
    {"EXCHANGERATE", "DOUBLE PRECISION"},
    {"SYSDATECREATED", "TIMESTAMP"},
    {"SYSDATEMODIFIED", "TIMESTAMP"},
    {"SYSUNIQUEID", "DOUBLE PRECISION"},
};

// LOCALOREXCHANGE uses the LOCAL_EXCHANGE domain, which recreateStagingTable creates first when
// the database lacks it.
const QList<StagingColumnDefinition> kPurchaseReceiptColumns = {
    {"TRANSACTIONDATE", "DATE"},
    {"ORDERNUMBER", "VARCHAR (15)"},
    {"ORDERTYPE", "VARCHAR (20)"},
    {"SUPPLIER", "VARCHAR (50)"},
    {"SUPPLIERTYPE", "VARCHAR (20)"},
    {"ALLOCATIONTYPE", "VARCHAR (15)"},
    {"ALLOCATIONREFERENCE", "VARCHAR (90)"},
    {"CODETYPE", "CODE_TYPE"},
    {"LINECODE", "VARCHAR (50)"},
    {"CATEGORY", "VARCHAR (20)"},
    {"ANALYSISGROUP", "VARCHAR (20)"},
    {"WAREHOUSECODE", "VARCHAR (20)"},
    {"LOCATIONCODE", "VARCHAR (20)"},
    {"DEBITCOSTCENTRECODE", "VARCHAR (50)"},
    {"CREDITCOSTCENTRECODE", "VARCHAR (50)"},
    {"FINANCIALCOST", "CURRENCY_2DEC"},
    {"CATALOGUENAME", "VARCHAR (20)"},
    {"BATCHFILENO", "DOUBLE PRECISION"},
    {"TRANSACTIONSTATUS", "FINANCIALTRANS_STATUS"},
    {"TRANSACTIONMESSAGE", "VARCHAR (300)"},
    {"LOCALOREXCHANGE", "LOCAL_EXCHANGE"},
    {"CURRENCYCODE", "VARCHAR (3)"},
    {"EXCHANGERATE", "DOUBLE PRECISION"},
    {"SYSDATECREATED", "TIMESTAMP"},
    {"SYSDATEMODIFIED", "TIMESTAMP"},
    {"SYSUNIQUEID", "DOUBLE PRECISION"},
};

const QList<StagingColumnDefinition> kSupplierColumns = {
    {"SUPPLIER", "VARCHAR (50)"},
    {"SUPPLIERTYPE", "VARCHAR (20)"},
    {"SUPPLIERSTATUS", "ACTIVE_INACTIVE"},
    {"SUPPLIERPURCHASENAME", "VARCHAR (50)"},
    {"SUPPLIERADDRESS1", "VARCHAR (50)"},
    {"SUPPLIERADDRESS2", "VARCHAR (50)"},
    {"SUPPLIERADDRESS3", "VARCHAR (50)"},
    {"SUPPLIERPOSTALCODE", "VARCHAR (20)"},
    {"SUPPLIERSTATE", "VARCHAR (20)"},
    {"SUPPLIERCITY", "VARCHAR (30)"},
    {"SUPPLIERCOUNTRY", "VARCHAR (30)"},
    {"PRIMARYCONTACT", "VARCHAR (30)"},
    {"SUPPLIERPHONE", "VARCHAR (20)"},
    {"SUPPLIERFAX", "VARCHAR (20)"},
    {"SUPPLIEREMAIL", "VARCHAR (100)"},
    {"SUPPLIERMOBILE", "VARCHAR (20)"},
    {"SUPPLIERWEB", "VARCHAR (100)"},
    {"SUPPLIERREGIONCODE", "VARCHAR (20)"},
    {"SUPPLIERANALYSISCODE", "VARCHAR (20)"},
    {"CREDITTERM", "VARCHAR (20)"},
    {"TAXGROUP", "VARCHAR (10)"},
    {"BUYER", "VARCHAR (30)"},
    {"SHIPPINGMETHOD", "VARCHAR (20)"},
    {"USEBILLSUPPLIER", "T_BOOLEAN_INT"},
    {"BILLINGSUPPLIER", "VARCHAR (50)"},
    {"PHYSICALADDRESS1", "VARCHAR (50)"},
    {"PHYSICALADDRESS2", "VARCHAR (50)"},
    {"PHYSICALADDRESS3", "VARCHAR (50)"},
    {"PHYSICALPOSTALCODE", "VARCHAR (20)"},
    {"PHYSICALSTATE", "VARCHAR (20)"},
    {"PHYSICALCITY", "VARCHAR (30)"},
    {"PHYSICALCOUNTRY", "VARCHAR (30)"},
    {"BANKACCOUNTNAME", "VARCHAR (20)"},
    {"BANKACCOUNTNUMBER", "VARCHAR (20)"},
    {"CURRENCYCODE", "VARCHAR (3)"},
    {"INSERTEDORUPDATED", "INSERTED_UPDATED"},
    {"BATCHFILENO", "DOUBLE PRECISION"},
    {"TRANSACTIONSTATUS", "FINANCIALTRANS_STATUS"},
    {"TRANSACTIONMESSAGE", "VARCHAR (300)"},
    {"SYSDATECREATED", "TIMESTAMP"},
    {"SYSDATEMODIFIED", "TIMESTAMP"},
    {"SYSUNIQUEID", "DOUBLE PRECISION"},
};

// Pairs a table name with the columns of its index and its column list. The pointer refers to one
// of the file-level lists above, which live for the whole program.
struct RecreatedTable {
    const char* name;
    const char* indexColumns;
    const QList<StagingColumnDefinition>* columns;
};

const RecreatedTable& recreatedTable(int which) {
    static const RecreatedTable kTables[] = {
        {"FINANCIALPURCHASEINVOICES", "INVOICEBATCHNO, TRANSACTIONDATE", &kPurchaseInvoiceColumns},
        {"FINANCIALPURCHASERECEIPTS", "ORDERNUMBER, TRANSACTIONDATE", &kPurchaseReceiptColumns},
        {"FINANCIALSUPPLIERS", "SUPPLIER", &kSupplierColumns},
    };
    // Only the three entries of kTables can be named; any other value throws. The currency step
    // must therefore be handled before a name or a statement is asked for, which
    // recreateStagingTable does.
    if (which < 0 || which > 2) {
        throw LinkError(QStringLiteral("No staging table to recreate for %1").arg(which));
    }
    return kTables[which];
}

const QString kLocalExchange = QStringLiteral("LOCAL_EXCHANGE");

void createLocalExchangeDomain(StagingDatabase& database) {
    // The domain gets a default and no check, the same state in which upgradeStagingSchema leaves
    // an existing LOCAL_EXCHANGE.
    database.execute(QStringLiteral("CREATE DOMAIN LOCAL_EXCHANGE AS") + QLatin1Char('\n') +
                     QStringLiteral("VARCHAR(10)") + QLatin1Char('\n') +
                     QStringLiteral("DEFAULT 'Local'"));
}

void addCurrencyColumns(StagingDatabase& database) {
    for (const CurrencyColumnsPosition& entry : currencyUpgradeList()) {
        const QString table = QLatin1String(entry.table);
        const int position = entry.currencyCodePosition;
        // ADD appends the column at the end, so it is moved into place right after. For example,
        // FINANCIALSALESINVOICES (25) gets CURRENCYCODE at position 25 and EXCHANGERATE at 26. A
        // table that already has CURRENCYCODE only gets EXCHANGERATE.
        if (!database.stagingColumnExists(table, column::kCurrencyCode)) {
            database.execute(QStringLiteral("ALTER TABLE ") + table +
                             QStringLiteral(" ADD CURRENCYCODE VARCHAR(3)"));
            database.execute(QStringLiteral("ALTER TABLE ") + table +
                             QStringLiteral(" ALTER CURRENCYCODE POSITION ") +
                             QString::number(position));
        }
        if (!database.stagingColumnExists(table, column::kExchangeRate)) {
            database.execute(QStringLiteral("ALTER TABLE ") + table +
                             QStringLiteral(" ADD EXCHANGERATE DOUBLE PRECISION"));
            database.execute(QStringLiteral("ALTER TABLE ") + table +
                             QStringLiteral(" ALTER EXCHANGERATE POSITION ") +
                             QString::number(position + 1));
        }
    }
}

// The check of a domain as the database keeps its text (empty without one); nullopt when there
// is no such domain.
std::optional<QString> domainCheck(const StagingDatabase& database, const QString& domain) {
    QSqlQuery query =
        database.select(QStringLiteral("Select RDB$VALIDATION_SOURCE from RDB$FIELDS") +
                            QLatin1Char('\n') + QStringLiteral("where RDB$FIELD_NAME=:DN"),
                        {{QStringLiteral("DN"), domain}});
    if (!query.next()) {
        return std::nullopt;
    }
    // simplified collapses the line breaks and runs of spaces in the stored text, so it can be
    // compared with a one-line check. A domain without a check has a null source, which is read as
    // an empty string.
    return query.value(0).toString().simplified();
}

// Gives an existing domain the check, unless it has that very check already.
void replaceDomainCheck(StagingDatabase& database, const QString& domain, const QString& check) {
    const std::optional<QString> current = domainCheck(database, domain);
    // A missing domain is left alone, and a matching check skips both statements. The comparison
    // is exact, so a check text spelled otherwise than the stored one rewrites the domain at every
    // opening.
    if (!current || *current == check) {
        return;
    }
    // Outside a StagingTransaction the two statements commit separately, so a failing ADD leaves
    // the domain without any check.
    database.execute(QStringLiteral("ALTER DOMAIN ") + domain + QStringLiteral(" DROP CONSTRAINT"));
    database.execute(QStringLiteral("ALTER DOMAIN ") + domain + QStringLiteral(" ADD ") + check);
}

bool lacksCurrencyColumns(const StagingDatabase& database, const QString& table) {
    return !database.stagingColumnExists(table, column::kCurrencyCode) ||
           !database.stagingColumnExists(table, column::kExchangeRate);
}

} // namespace

QString recreatedTableName(int which) {
    return QLatin1String(recreatedTable(which).name);
}

QList<StagingColumnDefinition> recreatedTableColumns(int which) {
    return *recreatedTable(which).columns;
}

QString recreateTableStatement(int which) {
    const RecreatedTable& table = recreatedTable(which);
    QStringList lines;
    lines.append(QStringLiteral("CREATE TABLE ") + QLatin1String(table.name) +
                 QStringLiteral(" ("));
    const QList<StagingColumnDefinition>& columns = *table.columns;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QString line =
            QLatin1String(columns[i].name) + QLatin1Char(' ') + QLatin1String(columns[i].type);
        // The space before VARCHAR keeps domain types out: "SUPPLIER VARCHAR (50)" matches, but
        // "INVOICESTYLE PURCHASEINVOICE_STYLE" does not. Only plain varchar columns get the
        // explicit character set and collation.
        if (line.contains(QLatin1String(" VARCHAR "))) {
            line += QStringLiteral(" CHARACTER SET NONE COLLATE NONE");
        }
        // Every column but the last ends in a comma, and the last one closes the list. The joined
        // lines give, for example, "CREATE TABLE FINANCIALSUPPLIERS (" then "SUPPLIER VARCHAR (50)
        // CHARACTER SET NONE COLLATE NONE," and so on, down to "SYSUNIQUEID DOUBLE PRECISION)".
        line += i + 1 < columns.size() ? QLatin1Char(',') : QLatin1Char(')');
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString recreatedTableIndexStatement(int which) {
    const RecreatedTable& table = recreatedTable(which);
    // Both %1 take the table name, as in "CREATE INDEX IX_FINANCIALSUPPLIERS ON FINANCIALSUPPLIERS
    // (SUPPLIER)".
    return QStringLiteral("CREATE INDEX IX_%1 ON %1 (%2)")
        .arg(QLatin1String(table.name), QLatin1String(table.indexColumns));
}

const QList<CurrencyColumnsPosition>& currencyUpgradeList() {
    // Each number is where CURRENCYCODE goes, counted from 1; EXCHANGERATE goes one place after
    // it.
    static const QList<CurrencyColumnsPosition> kList = {
        {"FINANCIALAPPLYDEPOSIT", 18}, {"FINANCIALAPPLYPAYMENT", 17},
        {"FINANCIALCUSTDEPOSIT", 15},  {"FINANCIALCUSTPAYMENT", 16},
        {"FINANCIALSALESFREIGHT", 14}, {"FINANCIALSALESINVOICES", 25},
    };
    return kList;
}

void recreateStagingTable(StagingDatabase& database, int which) {
    if (which == AddCurrencyColumns) {
        addCurrencyColumns(database);
        return;
    }
    const QString table = recreatedTableName(which);
    // The domain must exist before the CREATE TABLE that uses it for LOCALOREXCHANGE.
    if (which == RecreatePurchaseReceipts && !database.domainExists(kLocalExchange)) {
        createLocalExchangeDomain(database);
    }
    if (database.stagingTableExists(table)) {
        // Dropping discards the table's rows. The new table is created empty from its column list
        // and then indexed, and outside a StagingTransaction each statement commits on its own.
        database.execute(QStringLiteral("DROP TABLE ") + table);
    }
    database.execute(recreateTableStatement(which));
    database.execute(recreatedTableIndexStatement(which));
}

void upgradeStagingSchema(StagingDatabase& database) {
    // Either missing currency column triggers the rebuild. The suppliers table below is judged by
    // CURRENCYCODE alone.
    if (lacksCurrencyColumns(database, recreatedTableName(RecreatePurchaseInvoices))) {
        recreateStagingTable(database, RecreatePurchaseInvoices);
    }
    if (lacksCurrencyColumns(database, recreatedTableName(RecreatePurchaseReceipts))) {
        recreateStagingTable(database, RecreatePurchaseReceipts);
    }
    if (!database.stagingColumnExists(recreatedTableName(RecreateSuppliers),
                                      column::kCurrencyCode)) {
        recreateStagingTable(database, RecreateSuppliers);
    }
    recreateStagingTable(database, AddCurrencyColumns);

    // A domain change commits the database's metadata with synchronous writes; one already in
    // place is not made again at every opening.
    const std::optional<QString> localExchange = domainCheck(database, kLocalExchange);
    // A LOCAL_EXCHANGE with a check loses it, while one without a check, or a missing domain, is
    // left alone. After the first drop, later openings change nothing here.
    if (localExchange && !localExchange->isEmpty()) {
        database.execute(QStringLiteral("ALTER DOMAIN LOCAL_EXCHANGE DROP CONSTRAINT"));
    }
    // Each call changes its domain only when the stored check differs from this text. A database
    // without the domain is left without it.
    replaceDomainCheck(database, QStringLiteral("PAYMENT_ROUNDING"),
                       QStringLiteral("CHECK (value in "
                                      "('Payment','Rounding','POSExpense','POSVar','Charge'))"));
    replaceDomainCheck(database, QStringLiteral("APPLY_DISCOUNT"),
                       QStringLiteral("CHECK (value in ('Apply','Discount','FXLossGain'))"));
}

} // namespace tervano
