#include "journal/SupplierCards.h"

#include "journal/ImportStatements.h"
#include "journal/StagedRow.h"
#include "myob/MYOBQuery.h"
#include "staging/StagingDatabase.h"

#include <QSqlQuery>
#include <array>
#include <utility>

namespace tervano {

CreditTerms GetCreditTerms(const StagingDatabase& staging, const QString& creditTerm) {
    const StagingSelect statement = CreditTermsStatement(creditTerm);
    QSqlQuery query = staging.select(statement.text(), statement.parameters);
    if (!query.next()) {
        return TranslateCreditTerms(QVariant(), QVariant());
    }
    return TranslateCreditTerms(query.value(0), query.value(1));
}

void ComposeSupplierCard(MYOBQuery& query, const StagedRow& row, int edition,
                         StreamRead streamRetried, const CreditTerms& terms, const QString& cardId,
                         const DateText& dates) {
    query.ClearSQL();
    query.setSQL(import::SupplierCardInsertLines(edition, streamRetried));

    // Card parameter and the staging column it is filled from, in statement order.
    static constexpr std::array<std::pair<const char*, const char*>, 21> kAddressFields{{
        {"CoLastName", "SUPPLIER"},
        {"Address1AddressLine1", "SUPPLIERADDRESS1"},
        {"Address1AddressLine2", "SUPPLIERADDRESS2"},
        {"Address1AddressLine3", "SUPPLIERADDRESS3"},
        {"Address1City", "SUPPLIERCITY"},
        {"Address1State", "SUPPLIERSTATE"},
        {"Address1PostCode", "SUPPLIERPOSTALCODE"},
        {"Address1Country", "SUPPLIERCOUNTRY"},
        {"Address1Phone1", "SUPPLIERPHONE"},
        {"Address1Phone2", "SUPPLIERMOBILE"},
        {"Address1Fax", "SUPPLIERFAX"},
        {"Address1Email", "SUPPLIEREMAIL"},
        {"Address1Website", "SUPPLIERWEB"},
        {"Address1ContactName", "PRIMARYCONTACT"},
        {"Address2AddressLine1", "PHYSICALADDRESS1"},
        {"Address2AddressLine2", "PHYSICALADDRESS2"},
        {"Address2AddressLine3", "PHYSICALADDRESS3"},
        {"Address2City", "PHYSICALCITY"},
        {"Address2State", "PHYSICALSTATE"},
        {"Address2PostCode", "PHYSICALPOSTALCODE"},
        {"Address2Country", "PHYSICALCOUNTRY"},
    }};
    for (const auto& [parameter, column] : kAddressFields) {
        query.SetParam(QLatin1String(parameter), row.text(QLatin1String(column), dates));
    }
    query.SetParam(QStringLiteral("PaymentIsDue"), terms.PaymentIsDue);
    query.SetParam(QStringLiteral("BalanceDueDays"), terms.BalanceDueDays);
    query.SetParam(QStringLiteral("CardID"), cardId);
    query.SetParam(QStringLiteral("PercentDiscount"), terms.PercentDiscount);
    if (import::HasBankAccountColumns(edition)) {
        query.SetParam(QStringLiteral("AccountNumber"),
                       row.text(QStringLiteral("BANKACCOUNTNUMBER"), dates));
        query.SetParam(QStringLiteral("AccountName"),
                       row.text(QStringLiteral("BANKACCOUNTNAME"), dates));
    }
    if (streamRetried == StreamRead::FirstAttempt) {
        query.SetParam(QStringLiteral("CurrencyCode"),
                       row.text(QStringLiteral("CURRENCYCODE"), dates));
    }
}

} // namespace tervano
