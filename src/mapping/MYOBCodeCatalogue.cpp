/*
 * Reads MYOB's accounts, jobs and tax or VAT codes into three hashes keyed by a normalized code,
 * then says for one code at a time why MYOB would refuse it. read reuses one query for all three
 * statements, closing it before each new statement, and fills the hashes through the add methods.
 * The problem methods only look codes up, so a catalogue filled by hand with addAccount, addJob
 * and addTaxCode answers the same way.
 */
#include "mapping/MYOBCodeCatalogue.h"

#include "common/MYOBText.h"
#include "myob/MYOBQuery.h"

namespace tervano {

namespace {

// Codes as the driver compares them: whole, letter case ignored.
QString key(const QString& code) {
    // The code is not trimmed, so "ABC " and "ABC" are different keys.
    return code.toCaseFolded();
}

// Accounts are posted as their number without dashes, so "4-1000" and "41000" are one account.
QString accountKey(const QString& number) {
    // For example, "4-1000" and "41000" both become "41000"; only dashes are dropped, and blanks
    // stay.
    QString digits = number;
    digits.remove(QLatin1Char('-'));
    return digits.toCaseFolded();
}

bool isYes(const QVariant& value) {
    // Surrounding blanks and letter case are ignored, so " y" counts as yes; anything else, empty
    // included, is no.
    return value.toString().trimmed().compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0;
}

} // namespace

MYOBCodeCatalogue MYOBCodeCatalogue::read(MYOBConnection& connection, int myobEdition) {
    MYOBCodeCatalogue catalogue;
    MYOBQuery query(connection, QStringLiteral("qryMappingCheck"));
    query.setSQL({QStringLiteral("select AccountNumber,AccountTypeID,IsInactive from Accounts")});
    query.open();
    while (query.next()) {
        // An account is a header only when its AccountTypeID is H. A number seen twice keeps the
        // last row read, because insert replaces the earlier entry.
        catalogue.addAccount(query.fieldValue(QStringLiteral("AccountNumber")).toString(),
                             query.fieldValue(QStringLiteral("AccountTypeID"))
                                     .toString()
                                     .trimmed()
                                     .compare(QStringLiteral("H"), Qt::CaseInsensitive) == 0,
                             isYes(query.fieldValue(QStringLiteral("IsInactive"))));
    }
    query.close();
    query.setSQL({QStringLiteral("select JobNumber,IsHeader,IsInactive from Jobs")});
    query.open();
    while (query.next()) {
        catalogue.addJob(query.fieldValue(QStringLiteral("JobNumber")).toString(),
                         isYes(query.fieldValue(QStringLiteral("IsHeader"))),
                         isYes(query.fieldValue(QStringLiteral("IsInactive"))));
    }
    query.close();
    // Edition 2 reads VATCodes and calls them VAT codes in its messages; any other edition reads
    // TaxCodes.
    const bool vat = myobEdition == 2;
    catalogue.taxWord_ = vat ? QStringLiteral("VAT code") : QStringLiteral("tax code");
    query.setSQL({vat ? QStringLiteral("select VATCode from VATCodes")
                      : QStringLiteral("select TaxCode from TaxCodes")});
    query.open();
    while (query.next()) {
        catalogue.addTaxCode(
            query.fieldValue(vat ? QStringLiteral("VATCode") : QStringLiteral("TaxCode"))
                .toString());
    }
    query.close();
    return catalogue;
}

void MYOBCodeCatalogue::addAccount(const QString& number, bool header, bool inactive) {
    accounts_.insert(accountKey(number), {header, inactive});
}

void MYOBCodeCatalogue::addJob(const QString& number, bool header, bool inactive) {
    jobs_.insert(key(number), {header, inactive});
}

// Tax codes have no header or inactive state; only whether the key is present matters.
void MYOBCodeCatalogue::addTaxCode(const QString& code) {
    taxCodes_.insert(key(code), {});
}

// The checks run in the order missing, header, inactive, so an inactive header account is reported
// as a header account. A blank number is not looked up at all.
QString MYOBCodeCatalogue::accountProblem(const QString& accountNumber) const {
    if (accountNumber.trimmed().isEmpty()) {
        return {};
    }
    const auto found = accounts_.constFind(accountKey(accountNumber));
    if (found == accounts_.cend()) {
        return QStringLiteral("MYOB has no account %1").arg(myobAccountText(accountNumber));
    }
    if (found->header) {
        return QStringLiteral("Account %1 is a header account; MYOB posts only to detail "
                              "accounts")
            .arg(myobAccountText(accountNumber));
    }
    if (found->inactive) {
        return QStringLiteral("Account %1 is inactive in MYOB").arg(myobAccountText(accountNumber));
    }
    return {};
}

QString MYOBCodeCatalogue::jobProblem(const QString& jobNumber) const {
    if (jobNumber.trimmed().isEmpty()) {
        return {};
    }
    const auto found = jobs_.constFind(key(jobNumber));
    if (found == jobs_.cend()) {
        return QStringLiteral("MYOB has no job %1").arg(jobNumber);
    }
    if (found->header) {
        return QStringLiteral("Job %1 is a header job; MYOB posts only to detail jobs")
            .arg(jobNumber);
    }
    if (found->inactive) {
        return QStringLiteral("Job %1 is inactive in MYOB").arg(jobNumber);
    }
    return {};
}

QString MYOBCodeCatalogue::taxCodeProblem(const QString& taxCode) const {
    // A tax code is refused only when it is absent. The word in the message comes from read and
    // stays "tax code" when the catalogue is filled by hand.
    if (taxCode.trimmed().isEmpty() || taxCodes_.contains(key(taxCode))) {
        return {};
    }
    return QStringLiteral("MYOB has no %1 %2").arg(taxWord_, taxCode);
}

} // namespace tervano
