/*
 * Reads a credit term's payment terms from the staging batch and fills the MYOB import query for
 * one supplier card. writeSupplierCard must reset the query and set its statement before any
 * parameter is set. It then sets the parameters in statement order. Each text goes through
 * fieldText, which converts it to MYOB's stored form and records every original text the
 * conversion changed. Address lines are measured per address block as they are set, and an
 * oversized block stops the card by throwing LinkError.
 */
#include "journal/SupplierCards.h"

#include "catalogue/StagingColumns.h"
#include "common/LinkError.h"
#include "common/MYOBText.h"
#include "journal/ImportStatements.h"
#include "journal/StagedRow.h"
#include "myob/MYOBQuery.h"
#include "staging/StagingDatabase.h"

#include <QSqlQuery>
#include <array>
#include <utility>

namespace tervano {

CreditTerms getCreditTerms(const StagingDatabase& staging, const QString& creditTerm) {
    const StagingSelect statement = creditTermsStatement(creditTerm);
    QSqlQuery query = staging.select(statement.text(), statement.parameters);
    // Only the first row is read; a term the batch lacks translates two nulls.
    if (!query.next()) {
        return translateCreditTerms(QVariant(), QVariant());
    }
    return translateCreditTerms(query.value(0), query.value(1));
}

QStringList writeSupplierCard(MYOBQuery& query, const StagedRow& row, int edition,
                              StreamRead streamRetried, const CreditTerms& terms,
                              const QString& cardId, const DateText& dates) {
    query.clearSql();
    query.setSQL(import::supplierCardInsertLines(edition, streamRetried));
    QStringList altered;
    // Lists the original text, not the stored one, once for each field where they differ; a text
    // altered in two fields appears twice.
    const auto fieldText = [&](const MYOBField& field, const QString& text) {
        const QString stored = myobFieldText(field, text);
        if (stored != text) {
            altered.append(text);
        }
        return stored;
    };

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
    // Index 0 holds the Address1 block and index 1 the Address2 block.
    std::array<qsizetype, 2> addressLines{0, 0}; // with the line breaks between them
    for (const auto& [parameter, column] : kAddressFields) {
        const QString name = QLatin1String(parameter);
        // The supplier name is checked against the name rules; every other text in the table uses
        // the address field rules.
        const bool lastName = name == QLatin1String("CoLastName");
        const QString value =
            fieldText(lastName ? myobfield::kSupplierName : myobfield::kAddressField,
                      row.text(QLatin1String(column), dates));
        if (name.contains(QLatin1String("AddressLine"))) {
            qsizetype& length = addressLines[name.startsWith(QLatin1String("Address1")) ? 0 : 1];
            // Two characters for a line break are counted only after a non-empty line: lines of
            // 30, 20 and 0 characters count 30, then 52, then 54.
            length += (length > 0 ? 2 : 0) + value.size();
            if (length > myobfield::kAddressLines.limit) {
                // The message quotes the staged text of the line that went over, not its stored
                // form; parameters set before it stay set on the query.
                throw LinkError(myobFieldTooLongMessage(myobfield::kAddressLines,
                                                        row.text(QLatin1String(column), dates)));
            }
        }
        query.setParam(name, value);
    }
    // The terms values are set as translated, outside fieldText, so they never enter the altered
    // list.
    query.setParam(QStringLiteral("PaymentIsDue"), terms.paymentIsDue);
    query.setParam(QStringLiteral("BalanceDueDays"), terms.balanceDueDays);
    query.setParam(QStringLiteral("CardID"), fieldText(myobfield::kCardId, cardId));
    query.setParam(QStringLiteral("PercentDiscount"), terms.percentDiscount);
    // Bank account parameters are set only for editions whose statement has those columns.
    if (import::hasBankAccountColumns(edition)) {
        query.setParam(
            QStringLiteral("AccountNumber"),
            fieldText(myobfield::kBankAccountNumber, row.text(column::kBankAccountNumber, dates)));
        query.setParam(
            QStringLiteral("AccountName"),
            fieldText(myobfield::kBankAccountName, row.text(column::kBankAccountName, dates)));
    }
    // CurrencyCode is set only on a first attempt, the same flag that chose the statement text.
    if (streamRetried == StreamRead::FirstAttempt) {
        query.setParam(QStringLiteral("CurrencyCode"),
                       fieldText(myobfield::kCurrencyCode, row.text(column::kCurrencyCode, dates)));
    }
    return altered;
}

} // namespace tervano
