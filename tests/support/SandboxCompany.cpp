/*
 * Drives a sandbox company file for tests in two ways. The myob-sandbox tool, run as a separate
 * process, creates the file, runs raw SQL on it and sets fault rules. A MYOBConnection through the
 * ODBC driver reads it the way the link would. Tool failures are recorded as non-fatal test
 * failures and the call still returns what it got, while a failed driver connection stops only the
 * connect helper.
 */
#include "support/SandboxCompany.h"

#include "myob/MYOBQuery.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <utility>

namespace tervano::test {

namespace {

QString sandboxTool() {
    return binPath(QStringLiteral("myob-sandbox"));
}

} // namespace

const QString SandboxCompany::kPostingOptions =
    QStringLiteral("INSERT_TYPE=UPDATE_DUPLICATES;IDENTIFY_BY=CARD_ID;SUPPRESS_WARNINGS=True;"
                   "DRIVER_COMPLETION=DRIVER_NOPROMPT;");

// Wraps text as an SQL string literal, doubling each single quote: O'Brien becomes 'O''Brien'.
QString quoted(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// Delegates first, so the core application exists and file_ is folder/edition<n>.myo (edition 3
// gives .../edition3.myo). It then asks the tool to create that file with demo data; a failed
// create is only an EXPECT, so the object is still built.
SandboxCompany::SandboxCompany(const QString& folder, int edition)
    : SandboxCompany(ExistingFile{folder + QStringLiteral("/edition%1.myo").arg(edition)}) {
    const ProcessResult made =
        runProgram(sandboxTool(), {QStringLiteral("create"), file_, QStringLiteral("--edition"),
                                   QString::number(edition), QStringLiteral("--demo")});
    EXPECT_EQ(made.exitCode, 0) << "myob-sandbox create: " << made.err.toStdString();
}

SandboxCompany::SandboxCompany(ExistingFile file) : file_(std::move(file.path)) {
    ensureCoreApplication();
}

QStringList SandboxCompany::sql(const QString& statements) const {
    const ProcessResult result =
        runProgram(sandboxTool(), {QStringLiteral("sql"), file_, statements});
    EXPECT_EQ(result.exitCode, 0) << statements.toStdString() << ": " << result.err.toStdString();
    // Empty lines are dropped, so trailing newlines add no rows; the first line left is the
    // header.
    QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty()) {
        lines.removeFirst(); // column names
    }
    return lines;
}

int SandboxCompany::sqlCount(const QString& statement) const {
    const QStringList result = sql(statement);
    // A first row that is not a number gives 0 from toInt, not -1.
    return result.isEmpty() ? -1 : result.first().toInt();
}

void SandboxCompany::fault(const QString& kind, int nth, const QString& message) const {
    const ProcessResult result =
        runProgram(sandboxTool(), {QStringLiteral("fault"), file_, QStringLiteral("--kind"), kind,
                                   QStringLiteral("--nth"), QString::number(nth),
                                   QStringLiteral("--message"), message});
    EXPECT_EQ(result.exitCode, 0) << "myob-sandbox fault: " << result.err.toStdString();
}

void SandboxCompany::addJournal(const QString& isoDate, const QString& memo) const {
    // Every journal gets the number 'GJ'; the date and memo go through quoted.
    sql(QStringLiteral("insert into GeneralJournals (GeneralJournalNumber, Date, Memo) values "
                       "('GJ', %1, %2)")
            .arg(quoted(isoDate), quoted(memo)));
}

void SandboxCompany::addPurchase(const QString& number, const QString& isoDate,
                                 int cardRecordId) const {
    sql(QStringLiteral("insert into Purchases (CardRecordID, PurchaseNumber, PurchaseDate) "
                       "values (%1, %2, %3)")
            .arg(QString::number(cardRecordId), quoted(number), quoted(isoDate)));
}

QString SandboxCompany::connectionString(const QString& options) const {
    return QStringLiteral("DRIVER=") + QStringLiteral(ODBCMYOB_DRIVER_PATH) +
           QStringLiteral(";DATABASE=") + file_ +
           QStringLiteral(";TYPE=MYOB; UID=Administrator; PWD=;ACCESS_TYPE=READ_WRITE;") + options;
}

void SandboxCompany::connect(MYOBConnection& other, const QString& options) const {
    QString error;
    const bool connected = other.connect(connectionString(options), error);
    // ASSERT_TRUE in a void helper returns from this helper only; the calling test carries on
    // unless it checks HasFatalFailure.
    ASSERT_TRUE(connected) << error.toStdString();
}

QStringList SandboxCompany::rows(const QString& select, int columns,
                                 const QVariantMap& parameters) {
    MYOBQuery query(connection, QStringLiteral("select"));
    query.setSQL({select});
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        query.setParam(it.key(), it.value());
    }
    query.open();
    QStringList result;
    while (query.next()) {
        QStringList fields;
        for (int column = 0; column < columns; ++column) {
            // Fields are read by the names A, B, C and so on in turn, so the select must name its
            // columns that way; column 2 reads field C.
            fields.append(query.fieldValue(QChar(u'A' + column)).toString());
        }
        result.append(fields.join(QLatin1Char('|')));
    }
    return result;
}

int SandboxCompany::count(const QString& select, const QVariantMap& parameters) {
    const QStringList result = rows(select, 1, parameters);
    // The same -1 rule as sqlCount, here for a select through the driver.
    return result.isEmpty() ? -1 : result.first().toInt();
}

} // namespace tervano::test
