/*
 * Runs two checks before posting that compare the supplier names in the staging tables with MYOB's
 * card tables, and reports what it finds through the user interface. Both read the staged names
 * through stagedSuppliers and then run one MYOB query per name, reusing a single MYOBQuery and
 * changing only its parameter on each pass. The customer check gathers every hit into one message.
 * The duplicate check stops and reports at the first supplier it finds duplicated. Each returns
 * true only when it has shown a message.
 */
#include "checks/CardChecks.h"

#include "common/UserInterface.h"
#include "myob/MYOBQuery.h"
#include "staging/StagingDatabase.h"

#include <QSqlQuery>
#include <QStringList>

namespace tervano {

namespace {

// Separator between supplier names in the customer message. It matches the carriage return that
// ends the heading.
const QChar kCr = QLatin1Char('\r');

// Takes the first column of every row the staging select returns, in the order returned;
// duplicates are kept unless the SQL removes them.
QStringList stagedSuppliers(const StagingDatabase& staging, const QString& sql) {
    QStringList suppliers;
    QSqlQuery query = staging.select(sql);
    while (query.next()) {
        suppliers.append(query.value(0).toString());
    }
    return suppliers;
}

} // namespace

QString suppliersAreCustomersHeading() {
    return QStringLiteral("The following Suppliers are also Customers in MYOB, please correct "
                          "this.\r");
}

QString duplicateSupplierMessage(const QString& supplier) {
    return QStringLiteral("The Supplier (") + supplier +
           QStringLiteral(") is duplicated with the same Card ID in MYOB, please correct this");
}

bool checkSuppliersAreCustomers(const StagingDatabase& staging, MYOBConnection& myob,
                                UserInterface& ui) {
    const QStringList suppliers = stagedSuppliers(
        staging, QStringLiteral("Select Distinct Supplier from FINANCIALPURCHASEINVOICES"));
    // With no staged invoices there is nothing to ask MYOB, so no query is opened.
    if (suppliers.isEmpty()) {
        return false;
    }
    MYOBQuery query(myob, QStringLiteral("qrySupp_"));
    query.setSQL({QStringLiteral("Select count(Name) as cnt from Customers where Name=:CN")});
    QString found;
    for (const QString& supplier : suppliers) {
        query.setParam(QStringLiteral("CN"), supplier);
        query.open();
        // A supplier counts as a customer only when a row came back and its count is positive. An
        // empty result counts as not a customer.
        const bool customer =
            query.next() && query.fieldValue(QStringLiteral("cnt")).toLongLong() > 0;
        if (customer) {
            found += supplier + kCr;
        }
    }
    // Each entry ends in a carriage return, which trimming removes. Blank supplier names alone
    // therefore leave nothing, and no message is shown.
    if (found.trimmed().isEmpty()) {
        return false;
    }
    ui.showInformation(suppliersAreCustomersHeading() + found);
    return true;
}

bool checkDuplicateSuppliers(const StagingDatabase& staging, MYOBConnection& myob,
                             UserInterface& ui) {
    // This select has no Distinct, and the receipts' suppliers follow the invoices', so the same
    // supplier may be queried more than once.
    QStringList suppliers =
        stagedSuppliers(staging, QStringLiteral("select SUPPLIER from FINANCIALPURCHASEINVOICES"));
    suppliers.append(
        stagedSuppliers(staging, QStringLiteral("select SUPPLIER from FINANCIALPURCHASERECEIPTS")));
    if (suppliers.isEmpty()) {
        return false;
    }
    MYOBQuery query(myob, QStringLiteral("TempADO"));
    query.setSQL(
        {QStringLiteral("Select Name,CardIdentification from Suppliers where Name=:SupplierName")});
    for (const QString& supplier : suppliers) {
        query.setParam(QStringLiteral("SupplierName"), supplier);
        query.open();
        QStringList cards;
        bool duplicated = false;
        // Name and card id are joined into one text, so "Acme" with "S001" gives "AcmeS001". A
        // later row matching an earlier one without regard to case marks the supplier duplicated
        // and stops the read.
        while (!duplicated && query.next()) {
            const QString card = query.fieldValue(QStringLiteral("Name")).toString() +
                                 query.fieldValue(QStringLiteral("CardIdentification")).toString();
            duplicated = cards.contains(card, Qt::CaseInsensitive);
            cards.append(card);
        }
        if (duplicated) {
            ui.showInformation(duplicateSupplierMessage(supplier));
            // Only the first duplicated supplier is reported; suppliers after it are not queried.
            return true;
        }
    }
    return false;
}

} // namespace tervano
