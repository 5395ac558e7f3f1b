#include "checks/CardChecks.h"

#include "common/UserInterface.h"
#include "myob/MYOBQuery.h"
#include "staging/StagingDatabase.h"

#include <QSqlQuery>
#include <QStringList>

namespace tervano {

namespace {

const QChar kCr = QLatin1Char('\r');

QStringList stagedSuppliers(const StagingDatabase& staging, const QString& sql) {
    QStringList suppliers;
    QSqlQuery query = staging.select(sql);
    while (query.next()) {
        suppliers.append(query.value(0).toString());
    }
    return suppliers;
}

} // namespace

QString SuppliersAreCustomersHeading() {
    return QStringLiteral("The following Suppliers are also Customers in MYOB, please correct "
                          "this.\r");
}

QString DuplicateSupplierMessage(const QString& supplier) {
    return QStringLiteral("The Supplier (") + supplier +
           QStringLiteral(") is duplicated with the same Card ID in MYOB, please correct this");
}

bool CheckSuppliersAreCustomers(const StagingDatabase& staging, MYOBConnection& myob,
                                UserInterface& ui) {
    const QStringList suppliers = stagedSuppliers(
        staging, QStringLiteral("Select Distinct Supplier from FINANCIALPURCHASEINVOICES"));
    if (suppliers.isEmpty()) {
        return false;
    }
    MYOBQuery query(myob, QStringLiteral("qrySupp_"));
    query.setSQL({QStringLiteral("Select count(Name) as cnt from Customers where Name=:CN")});
    QString found;
    for (const QString& supplier : suppliers) {
        query.SetParam(QStringLiteral("CN"), supplier);
        query.Open();
        const bool customer =
            query.Next() && query.FieldValue(QStringLiteral("cnt")).toLongLong() > 0;
        if (customer) {
            found += supplier + kCr;
        }
    }
    if (found.trimmed().isEmpty()) {
        return false;
    }
    ui.ShowInformation(SuppliersAreCustomersHeading() + found);
    return true;
}

bool CheckDuplicateSuppliers(const StagingDatabase& staging, MYOBConnection& myob,
                             UserInterface& ui) {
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
        query.SetParam(QStringLiteral("SupplierName"), supplier);
        query.Open();
        QStringList cards;
        bool duplicated = false;
        while (!duplicated && query.Next()) {
            const QString card = query.FieldValue(QStringLiteral("Name")).toString() +
                                 query.FieldValue(QStringLiteral("CardIdentification")).toString();
            duplicated = cards.contains(card, Qt::CaseInsensitive);
            cards.append(card);
        }
        if (duplicated) {
            ui.ShowInformation(DuplicateSupplierMessage(supplier));
            return true;
        }
    }
    return false;
}

} // namespace tervano
