#include "ChecksFixture.h"

#include "StagingTestSupport.h"

#include <QSqlQuery>

namespace tervano::test {

namespace {

QString sandboxTool() {
    return binPath(QStringLiteral("myob-sandbox"));
}

} // namespace

QString quoted(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

SandboxCompany::SandboxCompany(const QString& folder, int edition)
    : file_(folder + QStringLiteral("/edition%1.myo").arg(edition)) {
    ensureCoreApplication();
    const ProcessResult made =
        runProgram(sandboxTool(), {QStringLiteral("create"), file_, QStringLiteral("--edition"),
                                   QString::number(edition), QStringLiteral("--demo")});
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
}

void SandboxCompany::sql(const QString& statements) const {
    const ProcessResult result =
        runProgram(sandboxTool(), {QStringLiteral("sql"), file_, statements});
    EXPECT_EQ(result.exitCode, 0) << statements.toStdString() << ": " << result.err.toStdString();
}

void SandboxCompany::fault(const QString& kind, int nth, const QString& message) const {
    const ProcessResult result =
        runProgram(sandboxTool(), {QStringLiteral("fault"), file_, QStringLiteral("--kind"), kind,
                                   QStringLiteral("--nth"), QString::number(nth),
                                   QStringLiteral("--message"), message});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
}

void SandboxCompany::addJournal(const QString& isoDate, const QString& memo) const {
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

void SandboxCompany::connect() {
    QString error;
    const bool connected = connection.Connect(
        QStringLiteral("DRIVER=") + QStringLiteral(ODBCMYOB_DRIVER_PATH) +
            QStringLiteral(";DATABASE=") + file_ +
            QStringLiteral(";TYPE=MYOB; UID=Administrator; PWD=;ACCESS_TYPE=READ_WRITE;"),
        error);
    ASSERT_TRUE(connected) << error.toStdString();
}

ChecksTest::ChecksTest() : company(folder.path(), 0) {
    const QString path = folder.file(StagingDatabase::FileName);
    writeStagingDatabase(path);
    staging.open(path);
}

void ChecksTest::stage(const QString& table, const QVariantMap& values) {
    insertRow(staging, table, values);
}

QStringList ChecksTest::statusRows(const QString& table) const {
    return test::statusRows(staging, table);
}

} // namespace tervano::test
