#include "mapping/MYOBCodeCatalogue.h"

#include "common/MYOBText.h"
#include "myob/MYOBQuery.h"

namespace tervano {

namespace {

// Codes as the driver compares them: whole, letter case ignored.
QString key(const QString& code) {
    return code.toCaseFolded();
}

// Accounts are posted as their number without dashes, so "4-1000" and "41000" are one account.
QString accountKey(const QString& number) {
    QString digits = number;
    digits.remove(QLatin1Char('-'));
    return digits.toCaseFolded();
}

bool isYes(const QVariant& value) {
    return value.toString().trimmed().compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0;
}

} // namespace

MYOBCodeCatalogue MYOBCodeCatalogue::Read(MYOBConnection& connection, int myobEdition) {
    MYOBCodeCatalogue catalogue;
    MYOBQuery query(connection, QStringLiteral("qryMappingCheck"));
    query.setSQL({QStringLiteral("select AccountNumber,AccountTypeID,IsInactive from Accounts")});
    query.Open();
    while (query.Next()) {
        catalogue.addAccount(query.FieldValue(QStringLiteral("AccountNumber")).toString(),
                             query.FieldValue(QStringLiteral("AccountTypeID"))
                                     .toString()
                                     .trimmed()
                                     .compare(QStringLiteral("H"), Qt::CaseInsensitive) == 0,
                             isYes(query.FieldValue(QStringLiteral("IsInactive"))));
    }
    query.Close();
    query.setSQL({QStringLiteral("select JobNumber,IsHeader,IsInactive from Jobs")});
    query.Open();
    while (query.Next()) {
        catalogue.addJob(query.FieldValue(QStringLiteral("JobNumber")).toString(),
                         isYes(query.FieldValue(QStringLiteral("IsHeader"))),
                         isYes(query.FieldValue(QStringLiteral("IsInactive"))));
    }
    query.Close();
    const bool vat = myobEdition == 2;
    catalogue.taxWord_ = vat ? QStringLiteral("VAT code") : QStringLiteral("tax code");
    query.setSQL({vat ? QStringLiteral("select VATCode from VATCodes")
                      : QStringLiteral("select TaxCode from TaxCodes")});
    query.Open();
    while (query.Next()) {
        catalogue.addTaxCode(
            query.FieldValue(vat ? QStringLiteral("VATCode") : QStringLiteral("TaxCode"))
                .toString());
    }
    query.Close();
    return catalogue;
}

void MYOBCodeCatalogue::addAccount(const QString& number, bool header, bool inactive) {
    accounts_.insert(accountKey(number), {header, inactive});
}

void MYOBCodeCatalogue::addJob(const QString& number, bool header, bool inactive) {
    jobs_.insert(key(number), {header, inactive});
}

void MYOBCodeCatalogue::addTaxCode(const QString& code) {
    taxCodes_.insert(key(code), {});
}

QString MYOBCodeCatalogue::AccountProblem(const QString& accountNumber) const {
    if (accountNumber.trimmed().isEmpty()) {
        return {};
    }
    const auto found = accounts_.constFind(accountKey(accountNumber));
    if (found == accounts_.cend()) {
        return QStringLiteral("MYOB has no account %1").arg(MYOBAccountText(accountNumber));
    }
    if (found->header) {
        return QStringLiteral("Account %1 is a header account; MYOB posts only to detail "
                              "accounts")
            .arg(MYOBAccountText(accountNumber));
    }
    if (found->inactive) {
        return QStringLiteral("Account %1 is inactive in MYOB").arg(MYOBAccountText(accountNumber));
    }
    return {};
}

QString MYOBCodeCatalogue::JobProblem(const QString& jobNumber) const {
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

QString MYOBCodeCatalogue::TaxCodeProblem(const QString& taxCode) const {
    if (taxCode.trimmed().isEmpty() || taxCodes_.contains(key(taxCode))) {
        return {};
    }
    return QStringLiteral("MYOB has no %1 %2").arg(taxWord_, taxCode);
}

} // namespace tervano
