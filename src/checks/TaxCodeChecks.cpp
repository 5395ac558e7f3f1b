/*
 * Reports tax codes in MYOB that lack a collected or a paid account. checkTaxCodeAccounts picks
 * the GST or VAT set of table and field names by the company file's edition, runs one query, and
 * builds one line for each missing account. It then shows the heading and the lines together and
 * returns true only when it has shown them.
 */
#include "checks/TaxCodeChecks.h"

#include "common/UserInterface.h"
#include "myob/MYOBQuery.h"

namespace tervano {

namespace {

const QChar kCr = QLatin1Char('\r');

// The names a tax code check reads, per kind of code.
struct TaxCodeNames {
    // Select text with a :TT parameter; type is the value bound to it.
    const char* select;
    const char* type;
    const char* collectedField;
    const char* paidField;
    const char* codeField;
    const char* descriptionField;
    // The suffixes close the "(" opened before the code and description.
    const char* noCollected;
    const char* noPaid;
};

// Used for editions 0 and 1.
constexpr TaxCodeNames kGstNames{
    "Select TaxCollectedAccountID,TaxPaidAccountID,TaxCode,TaxCodeDescription from TaxCodes "
    "where upper(TaxCodeTypeID)=:TT",
    "GST",
    "TaxCollectedAccountID",
    "TaxPaidAccountID",
    "TaxCode",
    "TaxCodeDescription",
    ") [No Tax Collected Account]",
    ") [No Tax Paid Account]"};

constexpr TaxCodeNames kVatNames{
    "Select VATCollectedAccountID,VATPaidAccountID,VATCode,VATCodeDescription from VATCodes "
    "where upper(VATCodeTypeID)=:TT",
    "VAT",
    "VATCollectedAccountID",
    "VATPaidAccountID",
    "VATCode",
    "VATCodeDescription",
    ") [No VAT Collected Account]",
    ") [No VAT Paid Account]"};

// An account id of 0 means none; so does a missing one.
bool noAccount(const QVariant& accountId) {
    // An id of 0, a null id or an invalid id all count as no account. So does a value that does
    // not convert to a number, since toLongLong then gives 0.
    return accountId.isNull() || !accountId.isValid() || accountId.toLongLong() == 0;
}

} // namespace

QString taxCodeAccountsHeading(int edition) {
    // Only edition 2 gets the VAT heading; any other value gets the tax code heading.
    if (edition == 2) {
        return QStringLiteral("The following VAT Codes in MYOB that have either no \"VAT "
                              "Collected Account\" or \"VAT Paid Account\". Please correct "
                              "this in MYOB\r");
    }
    return QStringLiteral("The following Tax Codes in MYOB that have either no \"Tax Collected "
                          "Account\" or \"Tax Paid Account\". Please correct this in MYOB\r");
}

bool checkTaxCodeAccounts(MYOBConnection& myob, UserInterface& ui) {
    const int edition = myob.myobEdition();
    // Any other edition returns false without querying MYOB.
    if (edition != 0 && edition != 1 && edition != 2) {
        return false;
    }
    const TaxCodeNames& names = edition == 2 ? kVatNames : kGstNames;
    MYOBQuery query(myob, QStringLiteral("TempADO"));
    query.setSQL({QLatin1String(names.select)});
    // The select upper-cases the type id, so "gst" in MYOB matches as well.
    query.setParam(QStringLiteral("TT"), QLatin1String(names.type));
    query.open();
    QString lines;
    while (query.next()) {
        // A line reads, for example, "(GST - Goods and Services Tax) [No Tax Paid Account]".
        const QString code = QStringLiteral("(") +
                             query.fieldValue(QLatin1String(names.codeField)).toString() +
                             QStringLiteral(" - ") +
                             query.fieldValue(QLatin1String(names.descriptionField)).toString();
        if (noAccount(query.fieldValue(QLatin1String(names.collectedField)))) {
            lines += code + QLatin1String(names.noCollected) + kCr;
        }
        if (noAccount(query.fieldValue(QLatin1String(names.paidField)))) {
            lines += code + QLatin1String(names.noPaid) + kCr;
        }
    }
    // Every code has both accounts, so no message is shown.
    if (lines.isEmpty()) {
        return false;
    }
    ui.showInformation(taxCodeAccountsHeading(edition) + lines);
    return true;
}

} // namespace tervano
