/*
 * Drives the myob-sandbox command-line program and checks what it leaves behind. One test creates
 * a demo company file, registers the driver in a private odbcinst.ini folder, and queries the file
 * through unixODBC's isql with a good and a bad password. The other runs the create, sql, user and
 * fault subcommands against a fresh file and checks exit codes, standard output and error text.
 * Exit code 1 marks a file that already exists or is missing; exit code 2 marks an argument value
 * the program refuses.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "DriverTestSupport.h"

namespace tervano::test {
namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Runs the built myob-sandbox binary with the given arguments and returns its exit code and
// captured output.
ProcessResult sandbox(const QStringList& arguments) {
    return runProgram(binPath(s("myob-sandbox")), arguments);
}

TEST(MYOBSandbox, CreateRegisterAndQueryThroughIsql) {
    // The test needs isql on the PATH; without it, the test is skipped rather than failed.
    const QString isql = QStandardPaths::findExecutable(s("isql"));
    if (isql.isEmpty()) {
        GTEST_SKIP() << "isql (unixODBC) is not installed";
    }
    QStringList isqlEnvironment;
#ifdef ODBCMYOB_ASAN_RUNTIME
    // A sanitized driver loads into the unsanitized isql only with the runtime preloaded.
    const QString runtime = s(ODBCMYOB_ASAN_RUNTIME);
    // The macro gave no absolute path, so there is no runtime to preload and the test cannot run
    // isql with the sanitized driver.
    if (!QFileInfo(runtime).isAbsolute()) {
        GTEST_SKIP() << "no sanitizer runtime to preload into isql";
    }
    // LD_PRELOAD takes a space-separated list, so both runtimes load ahead of the driver. Leak
    // detection is turned off so that leaks reported at isql's exit do not make its exit code
    // nonzero.
    isqlEnvironment << s("LD_PRELOAD=") + runtime + QLatin1Char(' ') + s(ODBCMYOB_CXX_RUNTIME)
                    << s("ASAN_OPTIONS=detect_leaks=0");
#endif
    TempFolder folder;
    const QString file = folder.file(s("co.myo"));
    // Used as the ODBCSYSINI folder: register writes odbcinst.ini inside it, and isql reads it
    // from there.
    const QString ini = folder.file(s("odbc"));
    ASSERT_EQ(sandbox({s("create"), file, s("--edition"), s("0"), s("--demo")}).exitCode, 0);
    // A section of another driver is kept when the stand-in is registered (twice).
    ASSERT_EQ(sandbox({s("register"), s("--odbcinst"), ini}).exitCode, 0);
    QFile other(ini + s("/odbcinst.ini"));
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("\n[Other Driver]\nDriver=/usr/lib/libother.so\n");
    other.close();
    // The second register must replace its own section, leaving exactly one copy, and must keep
    // the appended [Other Driver] section.
    ASSERT_EQ(sandbox({s("register"), s("--odbcinst"), ini}).exitCode, 0);
    const QByteArray registered = readBytes(ini + s("/odbcinst.ini"));
    EXPECT_EQ(registered.count("[MYOB ODBC Driver (stand-in)]"), 1);
    EXPECT_TRUE(registered.contains("[Other Driver]"));
    // The Driver= line must name the library by its canonical path, so the text matches even when
    // driverLibrary() goes through links.
    EXPECT_TRUE(
        registered.contains("Driver=" + QFileInfo(driverLibrary()).canonicalFilePath().toUtf8()));

    // %1 is replaced by the password for each run; the Administrator account of the new demo file
    // accepts an empty one, as the good run shows.
    const QString base = s("Driver={MYOB ODBC Driver (stand-in)};DATABASE=") + file +
                         s(";TYPE=MYOB; UID=Administrator; PWD=%1;ACCESS_TYPE=READ_WRITE;"
                           "HOST_EXE_PATH=C:\\MYOB\\myob.exe;NETWORK_PROTOCOL=NONET;"
                           "INSERT_TYPE=UPDATE_DUPLICATES;IDENTIFY_BY=CARD_ID;"
                           "SUPPRESS_WARNINGS=True;DRIVER_COMPLETION=DRIVER_NOPROMPT;");
    const QString input = folder.file(s("input.sql"));
    writeBytes(input, "select count(*) from Accounts\n");
    auto runIsql = [&](const QString& password) {
        // The shell redirects input.sql into isql's standard input. -k makes isql take the
        // connection string instead of a DSN name, and -b runs it in batch mode.
        return runProgram(s("/bin/sh"),
                          {s("-c"), s("\"$0\" \"$1\" -k -b -v < \"$2\""), isql,
                           QString(base).replace(s("%1"), password), input},
                          QStringList{s("ODBCSYSINI=") + ini} + isqlEnvironment);
    };
    const ProcessResult good = runIsql(QString());
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    // isql prints results in a table with | separators; the demo file's Accounts table must count
    // 27 rows.
    EXPECT_TRUE(good.out.contains("| 27")) << good.out.toStdString();
    const ProcessResult bad = runIsql(s("wrong"));
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE((bad.out + bad.err).contains("Invalid user ID or password"))
        << (bad.out + bad.err).toStdString();
}

TEST(MYOBSandbox, CommandsReportTheirResultsAndRefuseBadInput) {
    TempFolder folder;
    const QString file = folder.file(s("co.myo"));
    ASSERT_EQ(sandbox({s("create"), file, s("--edition"), s("2"), s("--demo")}).exitCode, 0);

    const ProcessResult again = sandbox({s("create"), file, s("--edition"), s("2")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already exists"));
    // An edition value of 4 is refused as bad input with exit code 2, apart from the exit code 1
    // of an existing file.
    EXPECT_EQ(sandbox({s("create"), folder.file(s("x.myo")), s("--edition"), s("4")}).exitCode, 2);

    const ProcessResult codes =
        sandbox({s("sql"), file,
                 s("select VATCode, VATCollectedAccountID from VATCodes order by "
                   "VATCodeID limit 2")});
    EXPECT_EQ(codes.exitCode, 0);
    // The sql command prints a header of column names, then one line per row, with fields joined
    // by | and no padding.
    EXPECT_EQ(codes.out, QByteArray("VATCode|VATCollectedAccountID\nS|11\nZ|11\n"));

    ASSERT_EQ(sandbox({s("user"), file, s("Clerk"), s("--password"), s("s3cret")}).exitCode, 0);
    // The user is created as Clerk but connects as clerk, so user names match without regard to
    // case. An empty error means the connection opened.
    EXPECT_EQ(odbcConnectError((s("Driver=") + driverLibrary() + s(";DATABASE=") + file +
                                s(";UID=clerk;PWD=s3cret;"))
                                   .toStdString()),
              "");
    // Passwords are kept only as salted hashes.
    EXPECT_FALSE(readBytes(file).contains("s3cret"));

    ASSERT_EQ(sandbox({s("fault"), file, s("--kind"), s("commit"), s("--nth"), s("2"),
                       s("--message"), s("Disk full")})
                  .exitCode,
              0);
    EXPECT_EQ(sandbox({s("sql"), file, s("select Kind, Nth, Message from odbcmyob_faults")}).out,
              QByteArray("Kind|Nth|Message\ncommit|2|Disk full\n"));
    EXPECT_EQ(sandbox({s("fault"), file, s("--clear")}).exitCode, 0);
    EXPECT_EQ(sandbox({s("fault"), file, s("--kind"), s("sometimes")}).exitCode, 2);

    const ProcessResult missing = sandbox({s("sql"), folder.file(s("none.myo")), s("select 1")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("was not found"));
    // The sql command reports a missing file and does not create it.
    EXPECT_FALSE(QFileInfo::exists(folder.file(s("none.myo"))));
}

} // namespace
} // namespace tervano::test
