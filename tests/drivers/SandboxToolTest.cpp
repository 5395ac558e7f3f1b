/*
 * Runs the built myob-sandbox tool as a separate process and checks what it does and which exit
 * codes it returns. The first test builds a demo company file and registers the driver twice into
 * a scratch odbcinst.ini, with another driver's section added in between. It then queries the file
 * through unixODBC's isql, once with the correct password and once with a wrong one. The second
 * test covers the create, sql, user and fault subcommands, which return 0 on success, 1 for an
 * existing or missing file and 2 for an unaccepted option value. Each test works in its own
 * TempFolder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "DriverTestSupport.h"

namespace tervano::test {
namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Runs the myob-sandbox binary with the given arguments; callers read exitCode, out and err from
// the result.
ProcessResult sandbox(const QStringList& arguments) {
    return runProgram(binPath(S("myob-sandbox")), arguments);
}

TEST(MyobSandbox, CreateRegisterAndQueryThroughIsql) {
    const QString isql = QStandardPaths::findExecutable(S("isql"));
    // Skips rather than fails on machines without unixODBC.
    if (isql.isEmpty()) {
        GTEST_SKIP() << "isql (unixODBC) is not installed";
    }
    QStringList isqlEnvironment;
#ifdef ODBCMYOB_ASAN_RUNTIME
    // A sanitized driver loads into the unsanitized isql only with the runtime preloaded.
    const QString runtime = S(ODBCMYOB_ASAN_RUNTIME);
    if (!QFileInfo(runtime).isAbsolute()) {
        GTEST_SKIP() << "no sanitizer runtime to preload into isql";
    }
    // LD_PRELOAD takes a space-separated list, so both runtimes are preloaded. Leak detection is
    // off so that leaks reported in isql itself cannot change its exit code.
    isqlEnvironment << S("LD_PRELOAD=") + runtime + QLatin1Char(' ') + S(ODBCMYOB_CXX_RUNTIME)
                    << S("ASAN_OPTIONS=detect_leaks=0");
#endif
    TempFolder folder;
    const QString file = folder.file(S("co.myo"));
    const QString ini = folder.file(S("odbc"));
    // The demo data seeded here is what gives the 27 Accounts rows expected below.
    ASSERT_EQ(sandbox({S("create"), file, S("--edition"), S("0"), S("--demo")}).exitCode, 0);
    // A section of another driver is kept when the stand-in is registered (twice).
    ASSERT_EQ(sandbox({S("register"), S("--odbcinst"), ini}).exitCode, 0);
    // Appending a foreign section between the two registrations checks that registering again
    // touches only its own section.
    QFile other(ini + S("/odbcinst.ini"));
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("\n[Other Driver]\nDriver=/usr/lib/libother.so\n");
    other.close();
    ASSERT_EQ(sandbox({S("register"), S("--odbcinst"), ini}).exitCode, 0);
    const QByteArray registered = readBytes(ini + S("/odbcinst.ini"));
    // A count of exactly 1 shows that the second registration replaced its section instead of
    // adding a duplicate.
    EXPECT_EQ(registered.count("[MYOB ODBC Driver (stand-in)]"), 1);
    EXPECT_TRUE(registered.contains("[Other Driver]"));
    EXPECT_TRUE(
        registered.contains("Driver=" + QFileInfo(driverLibrary()).canonicalFilePath().toUtf8()));

    // Only DATABASE and the %1 password placeholder vary; runIsql fills in %1 for each run.
    const QString base = S("Driver={MYOB ODBC Driver (stand-in)};DATABASE=") + file +
                         S(";TYPE=MYOB; UID=Administrator; PWD=%1;ACCESS_TYPE=READ_WRITE;"
                           "HOST_EXE_PATH=C:\\MYOB\\myob.exe;NETWORK_PROTOCOL=NONET;"
                           "INSERT_TYPE=UPDATE_DUPLICATES;IDENTIFY_BY=CARD_ID;"
                           "SUPPRESS_WARNINGS=True;DRIVER_COMPLETION=DRIVER_NOPROMPT;");
    const QString input = folder.file(S("input.sql"));
    writeBytes(input, "select count(*) from Accounts\n");
    auto runIsql = [&](const QString& password) {
        // The shell passes isql, the connection string and the input file as $0, $1 and $2, so
        // none of them is re-quoted, and feeds the SQL on stdin. ODBCSYSINI makes unixODBC resolve
        // the driver name from the scratch odbcinst.ini.
        return runProgram(S("/bin/sh"),
                          {S("-c"), S("\"$0\" \"$1\" -k -b -v < \"$2\""), isql,
                           QString(base).replace(S("%1"), password), input},
                          QStringList{S("ODBCSYSINI=") + ini} + isqlEnvironment);
    };
    // An empty password is accepted for Administrator in this freshly created file.
    const ProcessResult good = runIsql(QString());
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_TRUE(good.out.contains("| 27")) << good.out.toStdString();
    const ProcessResult bad = runIsql(S("wrong"));
    EXPECT_NE(bad.exitCode, 0);
    // The error text is searched in both streams because it may appear on either.
    EXPECT_TRUE((bad.out + bad.err).contains("Invalid user ID or password"))
        << (bad.out + bad.err).toStdString();
}

TEST(MyobSandbox, CommandsReportTheirResultsAndRefuseBadInput) {
    TempFolder folder;
    const QString file = folder.file(S("co.myo"));
    ASSERT_EQ(sandbox({S("create"), file, S("--edition"), S("2"), S("--demo")}).exitCode, 0);

    const ProcessResult again = sandbox({S("create"), file, S("--edition"), S("2")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already exists"));
    // Edition 4 is rejected as a usage error (2), not a file error (1).
    EXPECT_EQ(sandbox({S("create"), folder.file(S("x.myo")), S("--edition"), S("4")}).exitCode, 2);

    const ProcessResult codes =
        sandbox({S("sql"), file,
                 S("select VATCode, VATCollectedAccountID from VATCodes order by "
                   "VATCodeID limit 2")});
    EXPECT_EQ(codes.exitCode, 0);
    // Output is a pipe-separated header of column names followed by one newline-terminated line
    // per row.
    EXPECT_EQ(codes.out, QByteArray("VATCode|VATCollectedAccountID\nS|11\nZ|11\n"));

    ASSERT_EQ(sandbox({S("user"), file, S("Clerk"), S("--password"), S("s3cret")}).exitCode, 0);
    // The user is created as Clerk but logs in as clerk. An empty error string from the direct
    // connection means success.
    EXPECT_EQ(odbcConnectError((S("Driver=") + driverLibrary() + S(";DATABASE=") + file +
                                S(";UID=clerk;PWD=s3cret;"))
                                   .toStdString()),
              "");
    // Passwords are kept only as salted hashes.
    EXPECT_FALSE(readBytes(file).contains("s3cret"));

    ASSERT_EQ(sandbox({S("fault"), file, S("--kind"), S("commit"), S("--nth"), S("2"),
                       S("--message"), S("Disk full")})
                  .exitCode,
              0);
    // The injected fault is stored in the odbcmyob_faults table, so it can be read back through
    // the sql subcommand.
    EXPECT_EQ(sandbox({S("sql"), file, S("select Kind, Nth, Message from odbcmyob_faults")}).out,
              QByteArray("Kind|Nth|Message\ncommit|2|Disk full\n"));
    EXPECT_EQ(sandbox({S("fault"), file, S("--clear")}).exitCode, 0);
    EXPECT_EQ(sandbox({S("fault"), file, S("--kind"), S("sometimes")}).exitCode, 2);

    // A missing file fails with 1, and the check below confirms that the sql subcommand does not
    // create it.
    const ProcessResult missing = sandbox({S("sql"), folder.file(S("none.myo")), S("select 1")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("was not found"));
    EXPECT_FALSE(QFileInfo::exists(folder.file(S("none.myo"))));
}

} // namespace
} // namespace tervano::test
