// The reconciliation against MYOB's export: demo batches posted into a sandbox company file
// by the real program, the sandbox's own export, and the batches reconciled in-process
// through the posting run's reconcile mode; the export checks and the matching rules on small
// files made here.

#include "app/BackgroundLog.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/RunModes.h"
#include "common/AnsiCodec.h"
#include "common/CsvText.h"
#include "myob/MYOBConnection.h"
#include "myob/MYOBQuery.h"
#include "posting/MatchRecorder.h"
#include "reconcile/MatchRules.h"
#include "reconcile/Reconciliation.h"
#include "support/DemoLinkFolder.h"
#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlField>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// Tests reconciling posted batches against an accounting export. PostedDemo has the program post a
// demo folder in a separate process and has the sandbox tool export and dump the company file. It
// then runs Reconciliation in this process, with PostingRun::reconcile feeding a MatchRecorder for
// each batch, and checks the _MATCH, _POMATCH and _AUTOMATCH files written beside the batches.
// SmallReconciliation swaps the posting run for a callback that records given memos, so the export
// checks, the encodings and the matching rules can be tried on tiny files. textLines reads a file
// as Latin-1, turns CRLF into LF and drops empty lines.
QStringList textLines(const QString& path) {
    QString text = QString::fromLatin1(test::readBytes(path));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Lines are joined with CRLF and the last one is terminated too, which is the layout the export
// files here use; toLatin1 turns characters outside Latin-1 into '?'.
void writeLines(const QString& path, const QStringList& lines) {
    test::writeBytes(path,
                     (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}

// A demo link folder whose three batches the real program has posted into its sandbox
// company file; then the reconciliation runs in this process against the same folder.
class PostedDemo : public test::DemoLinkFolder {
public:
    // The program first posts the folder in its own process, with the BACKGROUND argument and the
    // folder's environment. Only after it has exited does this process take the folder over, so
    // the two never use it at the same time.
    PostedDemo() {
        const auto posted = test::runProgram(test::binPath(QStringLiteral("tervanomyob")),
                                             {QStringLiteral("BACKGROUND")}, environment());
        // 1: batch 102 is acknowledged "Batch Failed" for its unmapped sales line.
        EXPECT_EQ(posted.exitCode, 1) << posted.err.toStdString();
        useInThisProcess();
        test::ensureCoreApplication();
    }

    // Batches are looked up under pending/History in the folder.
    QString batch(const QString& name) const {
        return file(QStringLiteral("pending/History/") + name);
    }

    // The sandbox's export of its journals or purchases.
    QString exportOf(const QString& kind) const {
        // The sandbox tool writes the export into the temp folder, named after the kind, e.g.
        // "journals.csv". The path is returned even if the tool failed; the expectation only
        // records the failure.
        const QString out = temp_.file(kind + QStringLiteral(".csv"));
        const auto result = test::runProgram(
            test::binPath(QStringLiteral("myob-sandbox")),
            {QStringLiteral("export"), kind, file(QStringLiteral("demo.myo")), out});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return out;
    }

    // Every row of every table of the company file, as the sandbox tool prints them.
    QByteArray companyDump() const {
        // Each table is listed by name and then all its rows ordered by the first column, so two
        // dumps of an unchanged file compare equal whatever order rows are stored in.
        const QString company = file(QStringLiteral("demo.myo"));
        const auto sandbox = [&](const QString& statement) {
            return test::runProgram(test::binPath(QStringLiteral("myob-sandbox")),
                                    {QStringLiteral("sql"), company, statement})
                .out;
        };
        QByteArray dump;
        // Table names come from sqlite_master in name order; mid(1) drops the first line the tool
        // prints, leaving only the names.
        const QStringList tables =
            QString::fromUtf8(sandbox(QStringLiteral(
                                  "select name from sqlite_master where type='table' order by 1")))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .mid(1);
        for (const QString& table : tables) {
            dump += table.toUtf8() + '\n' +
                    sandbox(QStringLiteral("select * from \"%1\" order by 1").arg(table));
        }
        return dump;
    }

    // Starts the program's session on the folder as the window does.
    void open() {
        // The arguments hold only the program name. The PostingRun is built after the session has
        // started because it takes the session by reference. reconcile() dereferences run_, so
        // open() must be called first.
        session_ = std::make_unique<LinkSession>(
            RunModes::fromArguments({QStringLiteral("tervanomyob")}), dir(), ui, log_);
        ASSERT_TRUE(session_->startAfterFirstShow());
        run_ = std::make_unique<PostingRun>(*session_);
    }

    // The batch callback reruns each batch path through PostingRun::reconcile into the recorder.
    // The viewer callback only records the path in opened instead of opening anything.
    void reconcile(ReconcileKind kind, const QStringList& batches, const QString& exportFile) {
        Reconciliation reconciliation(
            ui, dir(),
            [this](const QString& path, MatchRecorder& recorder) {
                run_->reconcile(path, recorder);
            },
            [this](const QString& path) { opened.append(path); });
        reconciliation.run(ReconcileRequest{kind, false, batches, exportFile});
    }

    const PostingRun& run() const { return *run_; }

    // Collects the information, error and question texts shown, and supplies answer to each
    // question.
    test::RecordingUserInterface ui;
    // Paths the viewer callback was asked to open, in call order.
    QStringList opened;

private:
    // Members are destroyed in reverse order: run_ before session_ and session_ before log_. That
    // matches which object is handed to which constructor.
    BackgroundLog log_;
    std::unique_ptr<LinkSession> session_;
    std::unique_ptr<PostingRun> run_;
};

// The message shown when every recorded line is found in the export.
const QString kNothingMissing = QStringLiteral("No missing records were found");
// Appended to each line copied into an _AUTOMATCH file.
const QString kNote = QStringLiteral(" [Record not found in MYOB export]");
// Purchases (101: its journal modules compose no lines), sales (102: one transaction fails
// for an unmapped account, in posting and in reconciling alike) and inventory (103).
const QStringList kBatches{QStringLiteral("ACC_101.dat"), QStringLiteral("ACC_102.dat"),
                           QStringLiteral("ACC_103.dat")};

} // namespace

TEST(ReconcileAgainstSandbox, PostedBatchesAreAllFoundAndNothingIsWrittenToMYOB) {
    PostedDemo demo;
    const QString journals = demo.exportOf(QStringLiteral("journals"));
    const QString purchases = demo.exportOf(QStringLiteral("purchases"));
    // The dump is taken before any reconcile, so the final comparison covers every reconcile run
    // below.
    const QByteArray before = demo.companyDump();
    ASSERT_FALSE(before.isEmpty());
    // A reconcile run that tried to write would have its statement or commit refused, and
    // the refusal would show as a posting error or a line missing.
    qputenv("ODBCMYOB_FAIL_INSERT", "0:Reconcile mode wrote an import row");
    qputenv("ODBCMYOB_FAIL_COMMIT", "0:Reconcile mode committed");
    demo.open();

    // The inventory batch 103 is reconciled alone first; its match file must have a header and
    // more than one line.
    demo.reconcile(ReconcileKind::Journals, {demo.batch(kBatches[2])}, journals);
    EXPECT_EQ(demo.ui.information, QStringList{kNothingMissing});
    EXPECT_TRUE(demo.ui.errors.isEmpty()) << demo.ui.errors.join('\n').toStdString();
    const QStringList matchLines = textLines(demo.file(QStringLiteral("ACC_103.dat_MATCH.csv")));
    ASSERT_GT(matchLines.size(), 2);
    EXPECT_TRUE(matchLines.first().startsWith(QStringLiteral("JournalDate,Memo,")));
    // Memos without record tag: the posted memo continues where the match memo ends.
    for (const QString& line : matchLines.mid(1)) {
        EXPECT_FALSE(line.contains(QStringLiteral("[ID_"))) << line.toStdString();
    }
    // The purchases MYOB holds are still recognised (and marked in the staging tables); no
    // module met a refused write.
    ASSERT_GT(demo.run().grid().rowCount(), 0);
    for (const ProgressRow& row : demo.run().grid().rows()) {
        EXPECT_FALSE(row.errorList.contains(QStringLiteral("Reconcile mode")))
            << row.module.toStdString() << ": " << row.errorList.toStdString();
    }

    // Cleared so the next expectation sees only the messages of the two runs below, one message
    // per run.
    demo.ui.information.clear();
    demo.reconcile(ReconcileKind::Journals,
                   {demo.batch(kBatches[0]), demo.batch(kBatches[1]), demo.batch(kBatches[2])},
                   journals);
    demo.reconcile(ReconcileKind::Purchases,
                   {demo.batch(kBatches[0]), demo.batch(kBatches[1]), demo.batch(kBatches[2])},
                   purchases);
    EXPECT_EQ(demo.ui.information, (QStringList{kNothingMissing, kNothingMissing}));
    EXPECT_TRUE(demo.ui.errors.isEmpty()) << demo.ui.errors.join('\n').toStdString();
    // The demo's purchases are numbered 6001 and on: MYOB holds them as 00006001.
    const QStringList purchaseMatch = QDir(demo.dir()).entryList({QStringLiteral("*_POMATCH.csv")});
    ASSERT_EQ(purchaseMatch.size(), 1);
    const QStringList purchaseLines = textLines(demo.file(purchaseMatch.first()));
    EXPECT_EQ(purchaseLines.first(), kPurchaseMatchHeader);
    EXPECT_TRUE(purchaseLines.join('\n').contains(QStringLiteral(",00006001,")));
    EXPECT_TRUE(QDir(demo.dir()).entryList({QStringLiteral("*AUTOMATCH.csv")}).isEmpty());

    // Cleared before the final dump so the variables do not stay set for later tests in this
    // process.
    qunsetenv("ODBCMYOB_FAIL_INSERT");
    qunsetenv("ODBCMYOB_FAIL_COMMIT");
    EXPECT_EQ(demo.companyDump(), before);
}

TEST(ReconcileAgainstSandbox, TheLinesOfAnEntryRemovedFromTheExportAreExactlyTheAutoMatchFile) {
    PostedDemo demo;
    const QString journals = demo.exportOf(QStringLiteral("journals"));
    demo.open();
    demo.reconcile(ReconcileKind::Journals, {demo.batch(kBatches[2])}, journals);
    // The first run must find everything, so any auto-match line later comes only from the lines
    // removed below.
    ASSERT_EQ(demo.ui.information, QStringList{kNothingMissing});

    // An entry of exactly two lines: its memo is on two match lines.
    const QStringList matchLines = textLines(demo.file(QStringLiteral("ACC_103.dat_MATCH.csv")));
    // The candidate is the match line's memo column. filter() counts lines that contain it as a
    // substring, and the first memo held by exactly two lines is taken.
    QString memo;
    for (const QString& line : matchLines.mid(1)) {
        const QString candidate = csvItem(splitCsvLine(line), 2);
        if (matchLines.filter(candidate).size() == 2) {
            memo = candidate;
            break;
        }
    }
    ASSERT_FALSE(memo.isEmpty()) << "no two-line entry in " << matchLines.join('\n').toStdString();
    // The expected auto-match content is those two match lines, in match-file order, each with
    // kNote appended.
    const QStringList expected{matchLines.filter(memo).at(0) + kNote,
                               matchLines.filter(memo).at(1) + kNote};
    QStringList exported = textLines(journals);
    const qsizetype lines = exported.size();
    // Every export line containing the memo is removed. Checking that exactly two went confirms
    // the export held the entry's two lines and no other line containing that memo.
    exported.removeIf([&memo](const QString& line) { return line.contains(memo); });
    ASSERT_EQ(exported.size(), lines - 2);
    writeLines(journals, exported);

    // Saying yes to the viewing question makes the viewer callback record the auto-match path.
    demo.ui.answer = true;
    demo.reconcile(ReconcileKind::Journals, {demo.batch(kBatches[2])}, journals);
    const QString autoMatch = demo.file(QStringLiteral("ACC_103.dat_AUTOMATCH.csv"));
    EXPECT_EQ(textLines(autoMatch), expected);
    EXPECT_EQ(demo.ui.questions, QStringList{QStringLiteral("Auto Match file created: ") +
                                             QDir::toNativeSeparators(autoMatch) +
                                             QStringLiteral("\nwould you like to view it now?")});
    EXPECT_EQ(demo.opened, QStringList{autoMatch});
}

TEST(ReconcileAgainstSandbox, TwoBatchesWithMissingLinesGiveTwoFilesAndOneMessageCountingThem) {
    PostedDemo demo;
    const QString journals = demo.exportOf(QStringLiteral("journals"));
    // A file holding only the export's header line, so every recorded line of both batches is
    // missing.
    const QString headerOnly = demo.file(QStringLiteral("header-only.csv"));
    writeLines(headerOnly, {textLines(journals).first()});
    demo.open();

    demo.reconcile(ReconcileKind::Journals, {demo.batch(kBatches[1]), demo.batch(kBatches[2])},
                   headerOnly);
    // With two files written, one message counts them and gives the folder, and no viewing
    // question is asked.
    EXPECT_EQ(demo.ui.information,
              QStringList{QStringLiteral("2 _AUTOMATCH files were created in: \n") +
                          QDir::toNativeSeparators(demo.dir())});
    EXPECT_TRUE(demo.ui.questions.isEmpty());
    for (const QString& name : {QStringLiteral("ACC_102.dat_AUTOMATCH.csv"),
                                QStringLiteral("ACC_103.dat_AUTOMATCH.csv")}) {
        const QStringList missing = textLines(demo.file(name));
        EXPECT_FALSE(missing.isEmpty()) << name.toStdString();
        for (const QString& line : missing) {
            EXPECT_TRUE(line.endsWith(kNote)) << line.toStdString();
        }
    }

    // A second run with nothing missing says so, whatever the first one wrote.
    demo.ui.information.clear();
    // The rerun against the full export leaves the first run's _AUTOMATCH files in the folder.
    demo.reconcile(ReconcileKind::Journals, {demo.batch(kBatches[1]), demo.batch(kBatches[2])},
                   journals);
    EXPECT_EQ(demo.ui.information, QStringList{kNothingMissing});
}

namespace {

// A reconciliation over small files made here, whose batch "runs" record given lines.
class SmallReconciliation {
public:
    // The core application must exist before any Reconciliation is built.
    SmallReconciliation() { test::ensureCoreApplication(); }

    QString file(const QString& name) const { return temp_.file(name); }

    // Runs one batch "b.dat" whose run records the journal memos as composed lines.
    void runJournals(const QStringList& memos, const QStringList& exportLines) {
        // Joins the lines with CRLF, terminates the last one and encodes them as Latin-1 before
        // delegating.
        runJournals(memos,
                    (exportLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }
    // The callback ignores the batch path; "b.dat" is only a name and is never written. Each memo
    // is recorded as one journal line dated 2 March 2026 on account 1-1100 for 10.5, which matches
    // the "2/03/2026" and "10.50" in the exports written by the tests. transactionCompleted
    // follows every line, so each memo is a one-line transaction. runs counts the callback calls,
    // and the empty viewer callback means nothing is opened.
    void runJournals(const QStringList& memos, const QByteArray& exportBytes) {
        test::writeBytes(file(QStringLiteral("export.csv")), exportBytes);
        Reconciliation reconciliation(
            ui, temp_.path(),
            [&](const QString&, MatchRecorder& recorder) {
                ++runs;
                MYOBConnection connection;
                MYOBQuery query(connection, QStringLiteral("qryMYOBImport_"));
                query.setSQL({QStringLiteral("Insert into Import_General_Journals "
                                             "(JournalDate,Memo,AccountNumber,DebitExTaxAmount)"),
                              QStringLiteral("values(:JournalDate,:Memo,:AccountNumber,"
                                             ":DebitExTaxAmount)")});
                for (const QString& memo : memos) {
                    query.setParam(QStringLiteral("JournalDate"), QDate(2026, 3, 2));
                    query.setParam(QStringLiteral("Memo"), memo);
                    query.setParam(QStringLiteral("AccountNumber"), QStringLiteral("1-1100"));
                    query.setParam(QStringLiteral("DebitExTaxAmount"), 10.5);
                    recorder.recordJournalLine(query);
                    recorder.transactionCompleted();
                }
            },
            {});
        reconciliation.run(ReconcileRequest{ReconcileKind::Journals,
                                            false,
                                            {file(QStringLiteral("b.dat"))},
                                            file(QStringLiteral("export.csv"))});
    }

    test::RecordingUserInterface ui;
    // Zero after a run shows the reconciliation stopped before reaching any batch.
    int runs = 0;

private:
    test::TempFolder temp_;
};

// An export header with Date and Memo in its second and third columns.
const QString kHeader = QStringLiteral("Journal Number,Date,Memo,Account Number,Debit Amount");

} // namespace

// The three headers are: one with no comma, one whose date and memo are lower case, and one with a
// "Memorandum" column before " Memo". Each must give exactly its own error.
TEST(ReconcileExportChecks, AnExportOfTheWrongFormStopsBeforeAnyBatchWithItsMessage) {
    const struct {
        const char* header;
        const char* message;
    } cases[] = {
        {"Journal Number Date Memo", "The MYOB export file you have selected is not in CSV format"},
        {"Journal Number,date,memo,Account Number",
         "The MYOB export file you have selected does not contain the required fields Date and "
         "Memo or is missing the field headings"},
        {"Journal Number,Date,Memorandum, Memo",
         "Unable to locate Memo field using field headings"},
    };
    // A fresh SmallReconciliation per case keeps one case's files from reaching the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        SmallReconciliation small;
        small.runJournals({QStringLiteral("SI 1 Batch No: 7 ")},
                          {QString::fromLatin1(c.header), QStringLiteral("1,2,3,4")});
        EXPECT_EQ(small.ui.errors, QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(small.runs, 0);
        EXPECT_FALSE(QFile::exists(small.file(QStringLiteral("b.dat_MATCH.csv"))));
    }
    // The purchases kind checks the comma too.
    SmallReconciliation purchases;
    // A single header with no comma, for the purchases kind.
    writeLines(purchases.file(QStringLiteral("export.csv")), {QStringLiteral("Purchase No.")});
    // The empty callbacks are never reached if the export check stops the run first.
    Reconciliation(purchases.ui, purchases.file(QString()), {}, {})
        .run(ReconcileRequest{ReconcileKind::Purchases,
                              false,
                              {QStringLiteral("b.dat")},
                              purchases.file(QStringLiteral("export.csv"))});
    EXPECT_EQ(purchases.ui.errors,
              QStringList{"The MYOB export file you have selected is not in CSV format"});
}

// MYOB's export saved in code page 1252, as UTF-8 or as UTF-8 with a byte order mark reads
// the same; what the company file holds as "?" is what the composed memo holds too. An
// export without even a header line is refused rather than every line reported missing.
TEST(ReconcileExportChecks, TheExportIsReadInItsOwnEncodingAndAnEmptyOneIsRefused) {
    // The memo holds two non-ASCII letters. The export line carries "?" for one of them and adds
    // the " [ID_12]" tag, yet it must still match.
    const QString memo = QString::fromUtf8("SI CAF\u00c9-1 (T\u0101maki Foods) Batch No: 7 ");
    const QString held =
        kHeader + QStringLiteral("\r\n") +
        QString::fromUtf8("GJ000001,2/03/2026,SI CAF\u00c9-1 (T?maki Foods) Batch No: 7 [ID_12],"
                          "1-1100,10.50\r\n");
    // The same text as code page 1252 bytes, as UTF-8, and as UTF-8 preceded by the byte order
    // mark.
    const struct {
        const char* encoding;
        QByteArray bytes;
    } exports[] = {
        {"code page 1252", encodeAnsi(held)},
        {"UTF-8", held.toUtf8()},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + held.toUtf8()},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.encoding);
        SmallReconciliation small;
        small.runJournals({memo}, e.bytes);
        EXPECT_EQ(small.runs, 1);
        EXPECT_EQ(small.ui.information, QStringList{kNothingMissing});
        EXPECT_FALSE(QFile::exists(small.file(QStringLiteral("b.dat_AUTOMATCH.csv"))));
    }
    SmallReconciliation empty;
    // Zero bytes: no header at all, refused before the batch runs.
    empty.runJournals({memo}, QByteArray());
    EXPECT_EQ(empty.ui.errors,
              QStringList{"The MYOB export file you have selected is not in CSV format"});
    EXPECT_EQ(empty.runs, 0);
}

// The export holds the card name cut short, e.g. "(O'Brien Plu)" for the full name, and the comma
// memo as a quoted value. The third memo's export line has batch number 8 instead of 7, so only
// that memo is missing.
TEST(ReconcileMatching, CardNamesInParenthesesAndCommasInQuotedMemosStillMatch) {
    const QString withName = QStringLiteral("SI 1001 (O'Brien Plumbing Pty Ltd) Batch No: 7 ");
    const QString withComma = QStringLiteral("Freight, cartage and handling Batch No: 7 ");
    const QString absent = QStringLiteral("SI 1002 Batch No: 7 ");
    SmallReconciliation small;
    // Declines viewing, so the auto-match file is written but not opened.
    small.ui.answer = false;
    small.runJournals(
        {withName, withComma, absent},
        {kHeader,
         QStringLiteral(
             "GJ000001,2/03/2026,SI 1001 (O'Brien Plu) Batch No: 7 [ID_12],1-1100,10.50"),
         QStringLiteral("GJ000002,2/03/2026,\"Freight, cartage and handling Batch No: 7 [ID_13]\","
                        "1-1100,10.50"),
         QStringLiteral("GJ000003,2/03/2026,SI 1002 Batch No: 8 [ID_14],1-1100,10.50")});
    ASSERT_EQ(small.runs, 1);
    // The match file keeps the comma inside its quoted value and reads it back whole.
    const QStringList matchLines = textLines(small.file(QStringLiteral("b.dat_MATCH.csv")));
    // A header plus one line for each of the three memos, in recording order.
    ASSERT_EQ(matchLines.size(), 4);
    EXPECT_EQ(matchLines.first(), "JournalDate,Memo,AccountNumber,DebitExTaxAmount");
    EXPECT_EQ(csvItem(splitCsvLine(matchLines.at(2)), 2), withComma);
    // Only the batch-8 memo's line, the fourth match line, goes to the auto-match file.
    EXPECT_EQ(textLines(small.file(QStringLiteral("b.dat_AUTOMATCH.csv"))),
              QStringList{matchLines.at(3) + kNote});
}

// One purchase row is recorded twice. Both records stay as identical match lines, the supplier is
// quoted because of its comma, and the number 123 is padded to 00000123.
TEST(ReconcileMatching, APurchaseIsLookedUpByItsPaddedNumberAndDate) {
    test::ensureCoreApplication();
    const DateText dates;
    QSqlRecord row;
    for (const char* name : {"SUPPLIER", "INVOICEBATCHNO", "TRANSACTIONDATE"}) {
        row.append(QSqlField(QString::fromLatin1(name)));
    }
    row.setValue(QStringLiteral("SUPPLIER"), QStringLiteral("Smith, Jones & Co"));
    row.setValue(QStringLiteral("INVOICEBATCHNO"), QStringLiteral("123"));
    row.setValue(QStringLiteral("TRANSACTIONDATE"), QDate(2026, 3, 2));
    MatchRecorder recorder(ReconcileKind::Purchases, dates);
    recorder.recordPurchaseRow(row);
    recorder.recordPurchaseRow(row);
    const QString date = dates.render(QDate(2026, 3, 2));
    ASSERT_EQ(
        recorder.matchLines(),
        (QStringList{kPurchaseMatchHeader, QStringLiteral("\"Smith, Jones & Co\",00000123,") + date,
                     QStringLiteral("\"Smith, Jones & Co\",00000123,") + date}));
    // Of the three export lines, the first is found although its supplier text is shorter than the
    // recorded one. The unpadded number 123 and the next day's date are not found.
    const QStringList match = splitCsvLine(recorder.matchLines().at(1));
    const struct {
        QString exportLine;
        bool found;
    } cases[] = {
        {QStringLiteral("\"Smith, Jones\",,00000123,") + date + QStringLiteral(",INV-1"), true},
        {QStringLiteral("Smith,,123,") + date + QStringLiteral(",INV-1"), false},
        {QStringLiteral("Smith,,00000123,") + dates.render(QDate(2026, 3, 3)), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchLineFound(ReconcileKind::Purchases, match, splitCsvLine(c.exportLine), 0),
                  c.found)
            << c.exportLine.toStdString();
    }
}
