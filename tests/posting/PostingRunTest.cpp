// The whole background job, end to end: a demo link folder (staging database, sandbox company
// file behind the stand-in driver, settings, mappings, lookups, three batches) and the real
// program run as a separate process, as a scheduler would start it.

#include "support/DemoLinkFolder.h"
#include "support/SandboxCompany.h"
#include "support/TestSupport.h"
#include "tablefile/TableFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tervano;

namespace {

// What the company file holds, counted.
struct CompanyCounts {
    int journalLines = 0;
    int distinctTags = 0;
    int purchases = 0;
    int suppliers = 0;

    bool operator==(const CompanyCounts&) const = default;
};

void PrintTo(const CompanyCounts& c, std::ostream* os) {
    *os << "{journal lines " << c.journalLines << ", tags " << c.distinctTags << ", purchases "
        << c.purchases << ", suppliers " << c.suppliers << "}";
}

class LinkFolder : public test::DemoLinkFolder {
public:
    // One background run that must end with the given exit status (the demo batches end with
    // 1: batch 102 fails); returns its log with the CR LF line ends as plain lines. Its
    // standard output is kept in summary().
    QStringList runBackground(const QStringList& extraEnv = {}, int exitStatus = 1) const {
        QDir(file(QStringLiteral("Background_Logs"))).removeRecursively();
        const auto result = test::runProgram(test::binPath(QStringLiteral("tervanomyob")),
                                             {QStringLiteral("BACKGROUND")}, environment(extraEnv));
        EXPECT_EQ(result.exitCode, exitStatus)
            << result.out.toStdString() << result.err.toStdString();
        summary_ = QString::fromLocal8Bit(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return backgroundLog();
    }
    const QStringList& summary() const { return summary_; }

    // The program started as a scheduler starts it, without waiting for it.
    void start(QProcess& process, const QStringList& extraEnv = {}) const {
        startBehind(process, QString(), extraEnv);
        ASSERT_TRUE(process.waitForStarted());
    }

    // The same, but the program begins only once the file gate exists (a shell waits for it
    // and then becomes the program), so that several runs can be let go at one moment.
    void startBehind(QProcess& process, const QString& gate,
                     const QStringList& extraEnv = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment(extraEnv)) {
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        }
        process.setProcessEnvironment(env);
        // A run held at a point of its posting is the held program's (the product has no holds).
        const bool held = std::any_of(extraEnv.cbegin(), extraEnv.cend(), [](const QString& entry) {
            return entry.startsWith(QStringLiteral("TERVANOMYOB_TEST_PAUSE_"));
        });
        const QString program = test::binPath(held ? QStringLiteral("tervanomyob-held")
                                                   : QStringLiteral("tervanomyob"));
        if (gate.isEmpty()) {
            process.start(program, {QStringLiteral("BACKGROUND")});
            return;
        }
        process.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.01; done; exec \"$2\" BACKGROUND"),
             QStringLiteral("sh"), gate, program});
    }

    QStringList backgroundLog() const {
        const QDir logs(file(QStringLiteral("Background_Logs")));
        const QStringList names = logs.entryList({QStringLiteral("*.log")}, QDir::Files);
        if (names.isEmpty()) {
            return {};
        }
        QString text = QString::fromLatin1(test::readBytes(logs.filePath(names.first())));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The company file itself, read and changed through the sandbox tool.
    const test::SandboxCompany& company() const { return company_; }

    CompanyCounts counts() const {
        return {company_.sqlCount(QStringLiteral("select count(*) from GeneralJournals")),
                company_.sqlCount(
                    QStringLiteral("select count(distinct substr(Memo, instr(Memo, '[ID_'))) "
                                   "from GeneralJournals")),
                company_.sqlCount(QStringLiteral("select count(*) from Purchases")),
                company_.sqlCount(QStringLiteral("select count(*) from Suppliers"))};
    }

    QStringList pendingBatches() const {
        return QDir(file(QStringLiteral("pending")))
            .entryList({QStringLiteral("*.dat")}, QDir::Files);
    }

    // Puts the archived batches back into the pending folder, as a re-export would.
    void requeueArchivedBatches() const {
        QDir history(file(QStringLiteral("pending/History")));
        for (const QString& name : history.entryList({QStringLiteral("*.dat")}, QDir::Files)) {
            QFile::rename(history.filePath(name), file(QStringLiteral("pending/") + name));
        }
    }

    // The acknowledgement of a batch: its status and "module|status|message" per listed row.
    QStringList acknowledgement(const QString& name) const {
        const auto dump =
            test::runProgram(test::binPath(QStringLiteral("tablefile")),
                             {QStringLiteral("dump"), file(QStringLiteral("processed/") + name)});
        if (dump.exitCode != 0) {
            return {QStringLiteral("<none>")};
        }
        const QJsonObject record = QJsonDocument::fromJson(dump.out)
                                       .object()
                                       .value(QStringLiteral("rows"))
                                       .toArray()
                                       .at(0)
                                       .toObject();
        QStringList lines{record.value(QStringLiteral("BATCHSTATUS")).toString()};
        if (record.contains(QStringLiteral("BATCHMESSAGE"))) {
            lines << QStringLiteral("BATCHMESSAGE|") +
                         record.value(QStringLiteral("BATCHMESSAGE")).toString();
        }
        for (auto it = record.begin(); it != record.end(); ++it) {
            const QJsonArray rows = it.value()
                                        .toObject()
                                        .value(QStringLiteral("table"))
                                        .toObject()
                                        .value(QStringLiteral("rows"))
                                        .toArray();
            for (const QJsonValue& row : rows) {
                lines << it.key() + QLatin1Char('|') +
                             row.toObject().value(QStringLiteral("TRANSACTIONSTATUS")).toString() +
                             QLatin1Char('|') +
                             row.toObject().value(QStringLiteral("TRANSACTIONMESSAGE")).toString();
            }
        }
        return lines;
    }

    // A background run of the held program that stops at each pause of one of its holds (by
    // default after the last MYOB commit of each batch) and hands the pause to atPause with
    // what the hook wrote (the batch file name; "table|key" before a commit); atPause returns
    // whether the run was let go on (true) or killed (false).
    void runWithPauses(
        const std::function<bool(const QString&, QProcess&)>& atPause,
        const QString& hook = QStringLiteral("TERVANOMYOB_TEST_PAUSE_BEFORE_DISPOSAL")) const {
        const QString marker = file(QStringLiteral("pause-marker"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment({hook + QLatin1Char('=') + marker})) {
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        }
        process.setProcessEnvironment(env);
        QDir(file(QStringLiteral("Background_Logs"))).removeRecursively();
        process.start(test::binPath(QStringLiteral("tervanomyob-held")),
                      {QStringLiteral("BACKGROUND")});
        ASSERT_TRUE(process.waitForStarted());
        while (!process.waitForFinished(20)) {
            if (!QFile::exists(marker)) {
                continue;
            }
            // The batch name comes with the file's one write.
            const QString batch = QString::fromUtf8(test::readBytes(marker));
            if (batch.isEmpty()) {
                continue;
            }
            if (!atPause(batch, process)) {
                process.waitForFinished();
                QFile::remove(marker);
                return;
            }
            QFile::remove(marker);
        }
    }

    QStringList runRecords() const {
        return QDir(file(QStringLiteral("Runs"))).entryList(QDir::Files);
    }

private:
    mutable QStringList summary_;
    test::SandboxCompany company_{
        test::SandboxCompany::ExistingFile{file(QStringLiteral("demo.myo"))}};
};

const QStringList kBatches{QStringLiteral("ACC_101.dat"), QStringLiteral("ACC_102.dat"),
                           QStringLiteral("ACC_103.dat")};
const QString kUnmappedLine = QStringLiteral(
    "FINANCIALSALESINVOICES|Transaction Invalid|Null value in parameter: AccountNumber");

// The counts of a clean run over the demo batches, made once for all tests.
const CompanyCounts& baseline() {
    static const CompanyCounts kCounts = [] {
        LinkFolder folder;
        folder.runBackground();
        return folder.counts();
    }();
    return kCounts;
}

} // namespace

TEST(PostingRun, PostsEveryBatchOnceAndARepostedBatchAddsNothing) {
    LinkFolder folder;
    const QStringList log = folder.runBackground();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("Started processing at: ")));
    for (const QString& batch :
         {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")}) {
        EXPECT_TRUE(log.contains(QStringLiteral("Processing Batch No: ") + batch))
            << log.join('|').toStdString();
    }
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Processing Completed at: ")));
    EXPECT_TRUE(folder.pendingBatches().isEmpty());
    // The summary names the run's posting report, which is there.
    ASSERT_FALSE(folder.summary().isEmpty());
    const QString reportMark = QStringLiteral("; report ");
    const QString total = folder.summary().last();
    ASSERT_TRUE(total.contains(reportMark)) << total.toStdString();
    const QString report = total.mid(total.lastIndexOf(reportMark) + reportMark.size());
    EXPECT_TRUE(report.startsWith(folder.file(QStringLiteral("Reports/")))) << total.toStdString();
    EXPECT_TRUE(QFile::exists(report)) << report.toStdString();
    EXPECT_EQ(folder.acknowledgement(kBatches[0]), QStringList{QStringLiteral("Batch Succeeded")});
    EXPECT_EQ(folder.acknowledgement(kBatches[1]),
              (QStringList{QStringLiteral("Batch Failed"), kUnmappedLine}));
    EXPECT_EQ(folder.acknowledgement(kBatches[2]), QStringList{QStringLiteral("Batch Succeeded")});

    const CompanyCounts posted = folder.counts();
    EXPECT_GT(posted.journalLines, 0);
    EXPECT_GT(posted.distinctTags, 0);
    EXPECT_EQ(folder.company().sqlCount(
                  QStringLiteral("select count(*) from Purchases p join Suppliers s "
                                 "on s.CardRecordID = p.CardRecordID "
                                 "where s.Name = 'O''Brien Plumbing'")),
              1);

    // The same batches exported again: recognised, nothing posted twice, "Ready to Send".
    folder.requeueArchivedBatches();
    folder.runBackground();
    EXPECT_EQ(folder.counts(), posted);
    EXPECT_TRUE(folder.pendingBatches().isEmpty());
    EXPECT_EQ(folder.acknowledgement(kBatches[0]), QStringList{QStringLiteral("Batch Failed")});
    EXPECT_EQ(folder.acknowledgement(kBatches[1]),
              (QStringList{QStringLiteral("Batch Failed"), kUnmappedLine}));
}

TEST(PostingRun, NoPendingFilesGiveTheStartAndCompletionLinesOnly) {
    LinkFolder folder;
    for (const QString& batch : kBatches) {
        QFile::remove(folder.file(QStringLiteral("pending/") + batch));
    }
    {
        // The entry saying that the history folder was made changes nothing of the rest.
        SCOPED_TRACE("history folder missing");
        QDir(folder.file(QStringLiteral("pending/History"))).removeRecursively();
        const QStringList log = folder.runBackground({}, 0);
        ASSERT_EQ(log.size(), 4) << log.join('|').toStdString();
        EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("Started processing at: ")));
        EXPECT_TRUE(log.at(1).endsWith(QStringLiteral(" did not exist and was created")));
        EXPECT_EQ(log.at(2), QStringLiteral("No accounting batch files were processed"));
        EXPECT_TRUE(log.at(3).startsWith(QStringLiteral("Processing Completed at: ")));
    }
    const QStringList log = folder.runBackground({}, 0);
    ASSERT_EQ(log.size(), 3) << log.join('|').toStdString();
    EXPECT_EQ(log.at(1), QStringLiteral("No accounting batch files were processed"));
    ASSERT_EQ(folder.summary().size(), 1) << folder.summary().join('|').toStdString();
    EXPECT_TRUE(folder.summary().first().startsWith(
        QStringLiteral("Total: 0 batches; 0 posted, 0 already in MYOB, 0 refused; run completed; "
                       "exit status 0; log ") +
        folder.file(QStringLiteral("Background_Logs/"))))
        << folder.summary().first().toStdString();
}

TEST(PostingRun, ARefusedStatementOrCommitLeavesNothingOfItsTransaction) {
    for (const QString& fault : {QStringLiteral("ODBCMYOB_FAIL_INSERT=3:Refused by the test"),
                                 QStringLiteral("ODBCMYOB_FAIL_COMMIT=4:Refused by the test")}) {
        LinkFolder folder;
        folder.runBackground({fault});
        QStringList acknowledged;
        for (const QString& batch : kBatches) {
            acknowledged += folder.acknowledgement(batch);
        }
        const QStringList refused = acknowledged.filter(QStringLiteral("Refused by the test"));
        EXPECT_FALSE(refused.isEmpty())
            << fault.toStdString() << ": " << acknowledged.join('\n').toStdString();
        for (const QString& line : refused) {
            EXPECT_TRUE(line.contains(QStringLiteral("|Transaction Invalid|")))
                << line.toStdString();
        }
        EXPECT_TRUE(acknowledged.contains(QStringLiteral("Batch Failed")));

        // Posting the same batches again without the fault completes the company file to
        // exactly what a clean run gives: the refused transaction had left nothing behind.
        folder.requeueArchivedBatches();
        folder.runBackground();
        EXPECT_EQ(folder.counts(), baseline()) << fault.toStdString();
    }
}

TEST(PostingRun, AKilledRunLeavesEveryTransactionInMYOBExactlyOnceWhenRunAgain) {
    LinkFolder folder;
    const QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    // Kill points spread over a run of a couple of seconds; each next run goes on from where
    // the killed one stopped.
    for (int delayMs : {150, 400, 700, 1000, 1300, 1700}) {
        QProcess process;
        QProcessEnvironment env = base;
        for (const QString& entry : folder.environment()) {
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        }
        process.setProcessEnvironment(env);
        process.start(test::binPath(QStringLiteral("tervanomyob")), {QStringLiteral("BACKGROUND")});
        ASSERT_TRUE(process.waitForStarted());
        if (!process.waitForFinished(delayMs)) {
            process.kill(); // SIGKILL: no clean-up of any kind
            process.waitForFinished();
        }
        if (folder.pendingBatches().isEmpty()) {
            break;
        }
    }
    for (int attempt = 0; attempt < 3 && !folder.pendingBatches().isEmpty(); ++attempt) {
        // Batch 102 carries the refused line: a run that acknowledges it ends with status 1.
        folder.runBackground({}, folder.pendingBatches().contains(kBatches[1]) ? 1 : 0);
    }
    EXPECT_TRUE(folder.pendingBatches().isEmpty());
    EXPECT_EQ(folder.counts(), baseline());
}

TEST(PostingRun, BadBatchesAreReportedAndLeftOrRemovedAsTheirCaseWants) {
    LinkFolder folder;
    // An unreadable batch file, a batch already in the history folder, and the good ones.
    test::writeBytes(folder.file(QStringLiteral("pending/ACC_200.dat")), "not a batch file");
    QFile::copy(folder.file(QStringLiteral("pending/ACC_103.dat")),
                folder.file(QStringLiteral("pending/History/ACC_103.dat")));
    const QStringList log = folder.runBackground();
    const QString joined = log.join(QLatin1Char('\n'));
    EXPECT_TRUE(joined.contains(QStringLiteral("\rerror with Batch No: 200")))
        << joined.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Batch No: 103 has already been processed and will be skipped")));
    EXPECT_EQ(folder.pendingBatches(), QStringList{QStringLiteral("ACC_200.dat")})
        << "the unreadable file stays pending; the one in history is deleted";
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("processed/ACC_200.dat"))))
        << "nothing read, nothing acknowledged";
    EXPECT_EQ(folder.acknowledgement(kBatches[0]), QStringList{QStringLiteral("Batch Succeeded")});
}

TEST(PostingRun, AStreamWithAWrongSignatureEndsTheRunAndKeepsTheBatch) {
    LinkFolder folder;
    for (const QString& batch : kBatches) {
        QFile::remove(folder.file(QStringLiteral("pending/") + batch));
    }
    const auto made = test::runProgram(
        test::binPath(QStringLiteral("tervano-export")),
        {QStringLiteral("--generate"), QStringLiteral("--no-lookups"), QStringLiteral("--modules"),
         QStringLiteral("FINANCIALSALESINVOICES"), QStringLiteral("--damage"),
         QStringLiteral("signature"), QStringLiteral("--batch"), QStringLiteral("300"),
         QStringLiteral("--out"), folder.file(QStringLiteral("pending"))});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QStringList log = folder.runBackground();
    EXPECT_EQ(folder.pendingBatches(), QStringList{QStringLiteral("ACC_300.dat")});
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("Processing Completed")));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("processed/ACC_300.dat"))));
    EXPECT_EQ(log.size(), 3) << log.join('|').toStdString(); // start, batch, the error
}

TEST(PostingRun, ASupplierThatIsAlsoACustomerStopsTheRunBeforeAnythingIsPosted) {
    LinkFolder folder;
    const CompanyCounts before = folder.counts();
    folder.company().sql(QStringLiteral("insert into Customers (Name, CardIdentification) "
                                        "values ('O''Brien Plumbing', 'CUS999')"));
    const QStringList log = folder.runBackground();
    const QString joined = log.join(QLatin1Char('\n'));
    EXPECT_TRUE(joined.contains(QStringLiteral("The following Suppliers are also Customers in "
                                               "MYOB, please correct this.\rO'Brien Plumbing\r")))
        << joined.toStdString();
    EXPECT_EQ(folder.counts().purchases, before.purchases);
    EXPECT_TRUE(folder.pendingBatches().contains(QStringLiteral("ACC_101.dat")));
}

namespace {

// The acknowledgements of the demo batches as one uninterrupted run writes them.
void expectDemoAcknowledgements(const LinkFolder& folder) {
    EXPECT_EQ(folder.acknowledgement(kBatches[0]), QStringList{QStringLiteral("Batch Succeeded")});
    EXPECT_EQ(folder.acknowledgement(kBatches[1]),
              (QStringList{QStringLiteral("Batch Failed"), kUnmappedLine}));
    EXPECT_EQ(folder.acknowledgement(kBatches[2]), QStringList{QStringLiteral("Batch Succeeded")});
}

bool logHas(const QStringList& log, const QString& part) {
    return log.join(QLatin1Char('\n')).contains(part);
}

// Waits until `reached` holds or the program ends. Waiting on the process, not sleeping, is what
// lets QProcess see an end at all: without an event loop its state stays Running until a wait.
void waitWhileRunning(QProcess& process, const std::function<bool()>& reached) {
    while (!reached() && process.state() == QProcess::Running) {
        process.waitForFinished(2);
    }
}

// A pause that ends early when the program does, leaving its state current.
void pauseWhileRunning(QProcess& process, int ms) {
    if (ms > 0) {
        process.waitForFinished(ms);
    }
}

} // namespace

TEST(PostingRun, AFolderTheRunNeedsIsMissingOrUnwritableSoNothingIsPosted) {
    struct Case {
        const char* name;
        QString folder;     // taken away before the run
        bool replaceByFile; // a plain file in its place, which nothing can be written into
        QString logPart;
    };
    const QList<Case> cases{
        {"processed folder missing", QStringLiteral("processed"), false,
         QStringLiteral("The processed folder ")},
        {"processed folder unwritable", QStringLiteral("processed"), true,
         QStringLiteral("does not exist or cannot be written")},
        {"pending folder missing", QStringLiteral("pending"), false,
         QStringLiteral("The pending folder ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkFolder folder;
        const CompanyCounts before = folder.counts();
        const QString aside = folder.file(QStringLiteral("aside"));
        QDir().rename(folder.file(c.folder), aside);
        if (c.replaceByFile) {
            test::writeBytes(folder.file(c.folder), "not a folder");
        }
        const QStringList log = folder.runBackground({}, 2);
        EXPECT_TRUE(logHas(log, c.logPart)) << log.join('|').toStdString();
        EXPECT_TRUE(logHas(log, folder.file(c.folder))) << "the folder is named";
        EXPECT_FALSE(logHas(log, QStringLiteral("Processing Completed")));
        EXPECT_FALSE(logHas(log, QStringLiteral("No accounting batch files were processed")));
        EXPECT_EQ(folder.counts(), before);

        // Put right, the next run posts and acknowledges everything once.
        QFile::remove(folder.file(c.folder));
        QDir().rename(aside, folder.file(c.folder));
        EXPECT_EQ(folder.pendingBatches().size(), kBatches.size());
        folder.runBackground();
        EXPECT_EQ(folder.counts(), baseline());
        expectDemoAcknowledgements(folder);
    }
}

TEST(PostingRun, OnlyFilesHoldingABatchArePostedAndAnythingElseIsReportedAndLeftAlone) {
    // Each case leaves one entry named like a batch beside batch 101, which is posted.
    struct Case {
        const char* name;
        std::function<void(const LinkFolder&, const QString& path)> make;
        QString reported;  // in the log line that names the entry
        bool acknowledged; // as "Batch Failed"; otherwise left where it is, unacknowledged
    };
    const QList<Case> cases{
        {"a lookup file copied under a batch name",
         [](const LinkFolder& f, const QString& path) {
             QFile::copy(f.file(QStringLiteral("pending/costcentre.lup")), path);
         },
         QStringLiteral("holds none of a batch's module fields, so it is not a batch file (its "
                        "fields: CostCentreCode, CostCentreDescription)"),
         false},
        {"a module field under another name, with rows",
         [](const LinkFolder& f, const QString& path) {
             // Batch 102's sales invoices under a name the link does not know, and nothing else.
             const MemTable sent =
                 readTableFile(test::readBytes(f.file(QStringLiteral("pending/ACC_102.dat"))));
             QList<FieldDef> fields = sent.fields();
             const int renamed = sent.fieldIndex(QStringLiteral("FINANCIALSALESINVOICES"));
             fields[renamed].name = QStringLiteral("FINANCIALSALESINVOICE_V2");
             MemTable batch(fields);
             batch.setValue(batch.appendRow(), renamed, sent.value(0, renamed));
             saveTableFile(batch, path);
         },
         QStringLiteral("carries fields the link does not read: FINANCIALSALESINVOICE_V2 "
                        "(holds rows)"),
         true},
        {"a link to /dev/zero",
         [](const LinkFolder&, const QString& path) {
             QFile::link(QStringLiteral("/dev/zero"), path);
         },
         QStringLiteral("is a link to a device (/dev/zero), not a batch file"), false},
        {"a named pipe",
         [](const LinkFolder&, const QString& path) {
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
         },
         QStringLiteral("is a named pipe, not a batch file"), false},
        {"a directory", [](const LinkFolder&, const QString& path) { QDir().mkpath(path); },
         QStringLiteral("is a directory, not a batch file"), false},
        {"a link to a batch outside the pending folder",
         [](const LinkFolder& f, const QString& path) {
             QFile::copy(f.file(QStringLiteral("pending/ACC_103.dat")),
                         f.file(QStringLiteral("ACC_103.dat")));
             QFile::link(f.file(QStringLiteral("ACC_103.dat")), path);
         },
         QStringLiteral("is a link to a file outside the pending folder"), false},
    };
    const QString name = QStringLiteral("ACC_805.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkFolder folder;
        const QString path = folder.file(QStringLiteral("pending/") + name);
        c.make(folder, path);
        QFile::remove(folder.file(QStringLiteral("pending/ACC_102.dat")));
        QFile::remove(folder.file(QStringLiteral("pending/ACC_103.dat")));

        // Batch 101 alone would end with 0.
        const QStringList log = folder.runBackground({}, 1);
        const QStringList lines =
            log.filter(c.acknowledged ? QStringLiteral("Batch No: 805 carries") : name);
        ASSERT_EQ(lines.size(), 1) << log.join('|').toStdString();
        EXPECT_TRUE(lines.first().contains(c.reported)) << lines.first().toStdString();
        EXPECT_TRUE(logHas(log, QStringLiteral("Processing Completed")));
        EXPECT_EQ(folder.acknowledgement(kBatches[0]),
                  QStringList{QStringLiteral("Batch Succeeded")});
        if (c.acknowledged) {
            EXPECT_EQ(folder.acknowledgement(name),
                      (QStringList{QStringLiteral("Batch Failed"),
                                   QStringLiteral("BATCHMESSAGE|Field FINANCIALSALESINVOICE_V2 "
                                                  "was not read; its rows did not reach MYOB")}));
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("processed/") + name)));
            EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink())
                << "left where it is";
        }
        EXPECT_TRUE(folder.summary().filter(QStringLiteral("Batch 805:")).size() == 1)
            << folder.summary().join('|').toStdString();
    }
}

TEST(PostingRun, SigtermWhileALargeBatchLoadsStopsTheRunAtOnceAndLeavesTheBatchPending) {
    LinkFolder folder;
    for (const QString& batch : kBatches) {
        QFile::remove(folder.file(QStringLiteral("pending/") + batch));
    }
    const auto made = test::runProgram(
        test::binPath(QStringLiteral("tervano-export")),
        {QStringLiteral("--generate"), QStringLiteral("--no-lookups"), QStringLiteral("--rows"),
         QStringLiteral("500000"), QStringLiteral("--batch"), QStringLiteral("900"),
         QStringLiteral("--out"), folder.file(QStringLiteral("pending"))});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QProcess process;
    folder.start(process);
    waitWhileRunning(process, [&] {
        return logHas(folder.backgroundLog(), QStringLiteral("Processing Batch No: 900"));
    });
    pauseWhileRunning(process, 1000);
    ASSERT_EQ(process.state(), QProcess::Running) << "the load took less than a second";
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    // Within 2 s is the aim; the slack is for a loaded machine, not for a load run to its end.
    EXPECT_TRUE(process.waitForFinished(8000));
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitCode(), 2);
    const QStringList log = folder.backgroundLog();
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Processing stopped on request at: ")))
        << log.join('|').toStdString();
    EXPECT_EQ(folder.pendingBatches(), QStringList{QStringLiteral("ACC_900.dat")});
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("processed/ACC_900.dat"))));
}

TEST(PostingRun, ACutMappingFileStopsTheRunNamingItAndNothingElse) {
    for (const QString& mapping : {QStringLiteral("taxmap.cfg"), QStringLiteral("accmap.cfg")}) {
        SCOPED_TRACE(mapping.toStdString());
        LinkFolder folder;
        const CompanyCounts before = folder.counts();
        const QByteArray whole = test::readBytes(folder.file(mapping));
        test::writeBytes(folder.file(mapping), whole.left(whole.size() - 3));
        const QStringList log = folder.runBackground({}, 2);
        const QStringList named = log.filter(mapping);
        ASSERT_EQ(named.size(), 1) << log.join('|').toStdString();
        EXPECT_TRUE(named.first().contains(QStringLiteral("could not be read")));
        EXPECT_TRUE(named.first().contains(QStringLiteral("the file ends after %1 bytes, inside "
                                                          "record")
                                               .arg(whole.size() - 3)))
            << named.first().toStdString();
        EXPECT_FALSE(logHas(log, QStringLiteral("Please map Tax Codes")));
        EXPECT_EQ(folder.pendingBatches().size(), kBatches.size());
        EXPECT_EQ(folder.counts(), before);
        EXPECT_EQ(test::readBytes(folder.file(mapping)), whole.left(whole.size() - 3))
            << "a damaged mapping is never written over";
    }
}

TEST(PostingRun, AMissingHistoryFolderIsCreatedAndTheBatchesArchived) {
    LinkFolder folder;
    ASSERT_TRUE(QDir(folder.file(QStringLiteral("pending/History"))).removeRecursively());
    const QStringList log = folder.runBackground();
    EXPECT_TRUE(logHas(log, QStringLiteral("did not exist and was created")))
        << log.join('|').toStdString();
    EXPECT_TRUE(folder.pendingBatches().isEmpty());
    EXPECT_EQ(QDir(folder.file(QStringLiteral("pending/History")))
                  .entryList({QStringLiteral("*.dat")}, QDir::Files)
                  .size(),
              kBatches.size());
    expectDemoAcknowledgements(folder);
    EXPECT_EQ(folder.counts(), baseline());
}

TEST(PostingRun, ARunInterruptedAfterPostingIsAcknowledgedAsAnUninterruptedRunWouldBe) {
    // Killed after the last commit of the batch with the refused line, or its processed folder
    // turned into something that cannot be written (a file: the tests may run as root, for
    // whom a read-only folder is writable), before its acknowledgement.
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "killed" : "processed folder unwritable");
        LinkFolder folder;
        const QString processed = folder.file(QStringLiteral("processed"));
        const QString aside = folder.file(QStringLiteral("processed-aside"));
        bool paused = false;
        folder.runWithPauses([&](const QString& batch, QProcess& process) {
            if (batch != kBatches[1]) {
                return true;
            }
            paused = true;
            if (kill) {
                process.kill();
                return false;
            }
            QDir().rename(processed, aside);
            test::writeBytes(processed, "not a folder");
            return true;
        });
        ASSERT_TRUE(paused);
        EXPECT_TRUE(folder.pendingBatches().contains(kBatches[1]));
        EXPECT_EQ(folder.runRecords(), QStringList{kBatches[1] + QStringLiteral(".run")});
        if (!kill) {
            EXPECT_TRUE(logHas(folder.backgroundLog(),
                               QStringLiteral("the acknowledgement of Batch No: 102")))
                << folder.backgroundLog().join('|').toStdString();
            QFile::remove(processed);
            QDir().rename(aside, processed);
        }

        const QStringList log = folder.runBackground();
        EXPECT_TRUE(folder.pendingBatches().isEmpty()) << log.join('|').toStdString();
        EXPECT_EQ(folder.counts(), baseline());
        expectDemoAcknowledgements(folder);
        EXPECT_TRUE(folder.runRecords().isEmpty());
    }
}

TEST(PostingRun, AnArchivedNameWithOtherContentStaysPendingAndIsPostedOnceFreed) {
    LinkFolder folder;
    // An earlier batch 103 with other content lies in the history folder.
    QFile::copy(folder.file(QStringLiteral("pending/ACC_101.dat")),
                folder.file(QStringLiteral("pending/History/ACC_103.dat")));
    const QStringList log = folder.runBackground();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Batch No: 103 has already been processed, but this file differs from "
                       "the archived one; it was left in the pending folder")))
        << log.join('|').toStdString();
    EXPECT_EQ(folder.pendingBatches(), QStringList{kBatches[2]});
    EXPECT_EQ(folder.acknowledgement(kBatches[2]), QStringList{QStringLiteral("<none>")});
    EXPECT_NE(folder.counts(), baseline());

    QFile::remove(folder.file(QStringLiteral("pending/History/ACC_103.dat")));
    folder.runBackground({}, 0); // only batch 103 was left, and it succeeds
    EXPECT_TRUE(folder.pendingBatches().isEmpty());
    EXPECT_EQ(folder.counts(), baseline());
    expectDemoAcknowledgements(folder);
}

TEST(PostingRun, ADamagedLookupFileIsReportedOnceAndPostingGoesOn) {
    LinkFolder folder;
    for (const QString& name : {QStringLiteral("costcentre.lup"), QStringLiteral("taxcodes.lup")}) {
        test::writeBytes(folder.file(QStringLiteral("pending/") + name), "half written");
    }
    const QStringList log = folder.runBackground();
    for (const QString& name : {QStringLiteral("costcentre.lup"), QStringLiteral("taxcodes.lup")}) {
        EXPECT_EQ(log.filter(name).size(), 1) << log.join('|').toStdString();
        EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("pending/") + name)));
    }
    EXPECT_FALSE(logHas(log, QStringLiteral("Please map Tax Codes")));
    EXPECT_TRUE(folder.pendingBatches().isEmpty());
    EXPECT_EQ(folder.counts(), baseline());
    expectDemoAcknowledgements(folder);
}

TEST(PostingRun, RowsWithoutKeyOrDateAreRefusedAndTheBatchFails) {
    LinkFolder folder;
    const QString scenario = folder.file(QStringLiteral("empty-rows.json"));
    test::writeBytes(scenario, R"({"batch": "400", "tables": {"FINANCIALSALESINVOICES": [
        {"INVOICENUMBER": null, "TRANSACTIONDATE": null},
        {"INVOICENUMBER": "", "TRANSACTIONDATE": null},
        {"INVOICENUMBER": null, "TRANSACTIONDATE": null}]}})");
    const auto made =
        test::runProgram(test::binPath(QStringLiteral("tervano-export")),
                         {QStringLiteral("--scenario"), scenario, QStringLiteral("--out"),
                          folder.file(QStringLiteral("pending"))});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    const QStringList log = folder.runBackground();
    EXPECT_TRUE(logHas(log, QStringLiteral("Batch No: 400: none of the 3 rows of")))
        << log.join('|').toStdString();
    const QStringList acknowledged = folder.acknowledgement(QStringLiteral("ACC_400.dat"));
    ASSERT_EQ(acknowledged.size(), 4) << acknowledged.join('\n').toStdString();
    EXPECT_EQ(acknowledged.first(), QStringLiteral("Batch Failed"));
    for (const QString& line : acknowledged.mid(1)) {
        EXPECT_TRUE(line.startsWith(
            QStringLiteral("FINANCIALSALESINVOICES|Transaction Invalid|The row has no ")))
            << line.toStdString();
    }
    EXPECT_TRUE(folder.pendingBatches().isEmpty());
    EXPECT_EQ(folder.counts(), baseline());
    expectDemoAcknowledgements(folder);
}

TEST(PostingRun, TheSummaryGivesEachBatchAndTheTotal) {
    LinkFolder folder;
    folder.runBackground();
    const QStringList summary = folder.summary();
    ASSERT_EQ(summary.size(), 4) << summary.join('\n').toStdString();
    const QString processed = folder.file(QStringLiteral("processed/"));
    EXPECT_TRUE(summary.contains(QStringLiteral("Batch 102: Batch Failed; 4 posted, 0 already in "
                                                "MYOB, 1 refused; acknowledgement ") +
                                 processed + kBatches[1]))
        << summary.join('\n').toStdString();
    for (const QString& batch : {QStringLiteral("101"), QStringLiteral("103")}) {
        EXPECT_EQ(
            summary.filter(QStringLiteral("Batch ") + batch + QStringLiteral(": Batch Succeeded; "))
                .size(),
            1);
    }
    EXPECT_TRUE(summary.last().startsWith(QStringLiteral(
        "Total: 3 batches; 14 posted, 0 already in MYOB, 1 refused; run completed; exit status 1")))
        << summary.last().toStdString();

    // Again: every transaction is recognised as already in MYOB, except the supplier cards,
    // which are never checked for an earlier posting and are sent again (MYOB updates them);
    // a purchase counts once, whatever its rows.
    folder.requeueArchivedBatches();
    folder.runBackground();
    EXPECT_TRUE(folder.summary().last().startsWith(
        QStringLiteral("Total: 3 batches; 3 posted, 11 already in MYOB, 1 refused;")))
        << folder.summary().last().toStdString();
}

TEST(PostingRun, SigtermEndsTheRunBetweenTwoTransactionsAndTheNextRunPostsTheRestOnce) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        LinkFolder folder;
        QProcess process;
        folder.start(process);
        // Once the first batch is being posted.
        waitWhileRunning(process, [&] {
            return logHas(folder.backgroundLog(), QStringLiteral("Processing Batch No: "));
        });
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        const QStringList log = folder.backgroundLog();
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("Processing stopped on request at: ")))
            << log.join('|').toStdString();
        EXPECT_FALSE(logHas(log, QStringLiteral("shutdown"))) << log.join('|').toStdString();
        EXPECT_FALSE(logHas(log, QStringLiteral("Processing Completed")));
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("run stopped on request; exit status 2")))
            << out.toStdString();
        EXPECT_FALSE(folder.pendingBatches().isEmpty());

        folder.runBackground();
        EXPECT_TRUE(folder.pendingBatches().isEmpty());
        EXPECT_EQ(folder.counts(), baseline());
        expectDemoAcknowledgements(folder);
    }
}

TEST(PostingRun, OneRunAtATimeTheSecondIsRefusedAndChangesNothing) {
    {
        SCOPED_TRACE("started together");
        // Both runs begin at the same moment; the one that takes the lock pauses after its
        // first batch until the other has ended, so the other meets the lock however the
        // two are scheduled.
        LinkFolder folder;
        const QString marker = folder.file(QStringLiteral("pause-marker"));
        const QStringList pause{QStringLiteral("TERVANOMYOB_TEST_PAUSE_BEFORE_DISPOSAL=") + marker};
        const QString gate = folder.file(QStringLiteral("start-gate"));
        QProcess first;
        QProcess second;
        folder.startBehind(first, gate, pause);
        folder.startBehind(second, gate, pause);
        ASSERT_TRUE(first.waitForStarted());
        ASSERT_TRUE(second.waitForStarted());
        ASSERT_TRUE(QFile(gate).open(QIODevice::WriteOnly));
        QProcess* refused = nullptr;
        QElapsedTimer waited;
        waited.start();
        while (refused == nullptr && waited.elapsed() < 120000) {
            if (first.waitForFinished(20)) {
                refused = &first;
            } else if (second.waitForFinished(20)) {
                refused = &second;
            }
        }
        ASSERT_NE(refused, nullptr);
        QProcess& posting = refused == &first ? second : first;
        EXPECT_EQ(refused->exitCode(), 2);
        EXPECT_TRUE(refused->readAllStandardOutput().contains(
            "run refused: Another posting run is in progress"));
        while (!posting.waitForFinished(20)) {
            QFile::remove(marker); // lets each pause go on
        }
        EXPECT_EQ(posting.exitCode(), 1);
        EXPECT_TRUE(
            logHas(folder.backgroundLog(), QStringLiteral("Another posting run is in progress")));
        EXPECT_TRUE(folder.pendingBatches().isEmpty());
        EXPECT_EQ(folder.counts(), baseline());
        expectDemoAcknowledgements(folder);
    }
    {
        SCOPED_TRACE("started while the first one posts");
        LinkFolder folder;
        bool refused = false;
        folder.runWithPauses([&](const QString& batch, QProcess&) {
            if (batch != kBatches[1]) {
                return true;
            }
            const QStringList pending = folder.pendingBatches();
            const QStringList processed =
                QDir(folder.file(QStringLiteral("processed"))).entryList(QDir::Files);
            const CompanyCounts counts = folder.counts();
            const auto second =
                test::runProgram(test::binPath(QStringLiteral("tervanomyob")),
                                 {QStringLiteral("BACKGROUND")}, folder.environment());
            refused = second.exitCode == 2 &&
                      second.out.contains("run refused: Another posting run is in progress");
            EXPECT_TRUE(refused) << second.exitCode << second.out.toStdString();
            EXPECT_EQ(folder.pendingBatches(), pending);
            EXPECT_EQ(QDir(folder.file(QStringLiteral("processed"))).entryList(QDir::Files),
                      processed);
            EXPECT_EQ(folder.counts(), counts);
            return true;
        });
        EXPECT_TRUE(refused);
        EXPECT_TRUE(folder.pendingBatches().isEmpty());
        EXPECT_EQ(folder.counts(), baseline());
        expectDemoAcknowledgements(folder);
        // The first run let the lock go: the next one runs.
        folder.requeueArchivedBatches();
        folder.runBackground();
    }
}

TEST(PostingRun, AKilledRunLeavesItsLogAndALaterRunInTheMinuteAddsToIt) {
    LinkFolder folder;
    folder.runWithPauses([](const QString&, QProcess& process) {
        process.kill(); // SIGKILL at the first pause: no close of any kind
        return false;
    });
    const QStringList killed = folder.backgroundLog();
    ASSERT_GE(killed.size(), 2) << killed.join('|').toStdString();
    EXPECT_TRUE(killed.first().startsWith(QStringLiteral("Started processing at: ")));
    EXPECT_TRUE(killed.contains(QStringLiteral("Processing Batch No: 101")))
        << killed.join('|').toStdString();

    // Two quick runs (nothing pending) in one minute share its file, the first one's kept.
    LinkFolder idle;
    for (const QString& batch : kBatches) {
        QFile::remove(idle.file(QStringLiteral("pending/") + batch));
    }
    while (QTime::currentTime().second() > 40) {
        QThread::msleep(200); // both runs well inside one minute
    }
    idle.runBackground({}, 0);
    const auto second = test::runProgram(test::binPath(QStringLiteral("tervanomyob")),
                                         {QStringLiteral("BACKGROUND")}, idle.environment());
    EXPECT_EQ(second.exitCode, 0);
    const QStringList files =
        QDir(idle.file(QStringLiteral("Background_Logs"))).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join('|').toStdString();
    const QStringList log = idle.backgroundLog();
    ASSERT_EQ(log.size(), 6) << log.join('|').toStdString();
    EXPECT_TRUE(log.at(3).startsWith(QStringLiteral("Started processing at: ")));
    EXPECT_TRUE(log.at(5).startsWith(QStringLiteral("Processing Completed at: ")));
}

TEST(PostingRun, ATransactionMYOBFindsLockedIsTriedAgainButNeverAfterItsCommit) {
    const QString fast = QStringLiteral("TERVANOMYOB_LOCK_RETRY_SPAN_MS=60");
    {
        SCOPED_TRACE("lock clears on the second try");
        LinkFolder folder;
        // The third insert is the second line of a transaction: the try again starts over
        // from its first line.
        const QStringList log =
            folder.runBackground({QStringLiteral("ODBCMYOB_FAIL_LOCK=3:"), fast});
        EXPECT_EQ(folder.counts(), baseline());
        expectDemoAcknowledgements(folder);
    }
    {
        SCOPED_TRACE("lock never clears");
        LinkFolder folder;
        const CompanyCounts before = folder.counts();
        folder.runBackground({QStringLiteral("ODBCMYOB_FAIL_LOCK=0:"), fast});
        EXPECT_EQ(folder.counts().journalLines, before.journalLines);
        const QStringList acknowledged = folder.acknowledgement(kBatches[0]);
        ASSERT_GE(acknowledged.size(), 2) << acknowledged.join('\n').toStdString();
        EXPECT_EQ(acknowledged.first(), QStringLiteral("Batch Failed"));
        for (const QString& line : acknowledged.mid(1)) {
            EXPECT_TRUE(line.contains(QStringLiteral("|Transaction Invalid|")))
                << line.toStdString();
        }
        EXPECT_FALSE(acknowledged.filter(QStringLiteral("locked by another user")).isEmpty())
            << acknowledged.join('\n').toStdString();
        EXPECT_TRUE(folder.summary().last().contains(QStringLiteral("; 0 posted,")))
            << folder.summary().last().toStdString();
    }
    {
        SCOPED_TRACE("a commit refused with a lock is not tried again");
        LinkFolder folder;
        folder.runBackground(
            {QStringLiteral("ODBCMYOB_FAIL_COMMIT=2:The company file is locked"), fast});
        QStringList acknowledged;
        for (const QString& batch : kBatches) {
            acknowledged += folder.acknowledgement(batch);
        }
        // The rule fires once: a second try would have gone through.
        EXPECT_FALSE(acknowledged.filter(QStringLiteral("|Transaction Invalid|"))
                         .filter(QStringLiteral("The company file is locked"))
                         .isEmpty())
            << acknowledged.join('\n').toStdString();
    }
}

namespace {

// Whether the process has its own handlers for SIGTERM and SIGINT (the caught signals of its
// status in /proc).
bool catchesStopSignals(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
            const qulonglong stops = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1));
            return ok && (caught & stops) == stops;
        }
    }
    return false;
}

} // namespace

TEST(PostingRun, AStopAtAnyMomentEndsTheRunCleanlyWithExitTwo) {
    // Each phase starts at a log entry (or the moment the program catches the signals) and gets
    // its deliveries spread over the given span, SIGTERM and SIGINT in turn; inside a batch the
    // span runs through its loading, checks, validation and posting.
    const struct {
        const char* phase;
        const char* after; // the log entry the delays count from; empty: the start
        int firstMs;
        int spanMs;
    } phases[] = {
        {"opening the staging database", "", 0, 300},
        {"checking folders and tax codes", "Started processing at: ", 0, 100},
        {"inside a batch", "Processing Batch No: ", 0, 100},
    };
    constexpr int kDeliveries = 20;
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.phase);
        LinkFolder folder;
        int stopped = 0;
        for (int i = 0; i < kDeliveries; ++i) {
            const int signal = i % 2 == 0 ? SIGTERM : SIGINT;
            const int delayMs = phase.firstMs + phase.spanMs * i / kDeliveries;
            SCOPED_TRACE(QStringLiteral("delivery %1: %2 after %3 ms")
                             .arg(i)
                             .arg(signal == SIGTERM ? "SIGTERM" : "SIGINT")
                             .arg(delayMs)
                             .toStdString());
            if (folder.pendingBatches().isEmpty()) {
                folder.requeueArchivedBatches();
            }
            QDir(folder.file(QStringLiteral("Background_Logs"))).removeRecursively();
            QProcess process;
            folder.start(process);
            const QString after = QString::fromLatin1(phase.after);
            // A signal before main() has set the handlers ends any program; the delays count
            // from the moment it can be honoured, whatever the machine's pace.
            const qint64 pid = process.processId();
            waitWhileRunning(process, [&] { return catchesStopSignals(pid); });
            waitWhileRunning(
                process, [&] { return after.isEmpty() || logHas(folder.backgroundLog(), after); });
            pauseWhileRunning(process, delayMs);
            if (process.state() != QProcess::Running) {
                ADD_FAILURE() << "the run ended before the stop";
                continue;
            }
            ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit); // never a crash
            const QStringList log = folder.backgroundLog();
            ASSERT_FALSE(log.isEmpty());
            const QString all = log.join('|');
            EXPECT_FALSE(all.contains(QStringLiteral("shutdown"))) << all.toStdString();
            EXPECT_FALSE(all.contains(QStringLiteral("network request"))) << all.toStdString();
            EXPECT_EQ(log.filter(QStringLiteral("Started processing at: ")).size(), 1)
                << all.toStdString();
            if (log.last().startsWith(QStringLiteral("Processing Completed at: "))) {
                // The run had passed its last safe point: it ends as it would have anyway.
                EXPECT_LT(process.exitCode(), 2) << all.toStdString();
                continue;
            }
            ++stopped;
            EXPECT_EQ(process.exitCode(), 2) << all.toStdString();
            EXPECT_TRUE(log.last().startsWith(QStringLiteral("Processing stopped on request at: ")))
                << all.toStdString();
            EXPECT_EQ(log.filter(QStringLiteral("Processing stopped on request at: ")).size(), 1);
        }
        // The deliveries fell inside the run, not after it.
        EXPECT_GE(stopped, kDeliveries / 2);
        // What the stops left is posted by the next run.
        const auto last = test::runProgram(test::binPath(QStringLiteral("tervanomyob")),
                                           {QStringLiteral("BACKGROUND")}, folder.environment());
        EXPECT_LT(last.exitCode, 2) << last.out.toStdString();
        EXPECT_TRUE(folder.pendingBatches().isEmpty());
    }
}

TEST(PostingRun, ALongBatchLeavesProgressEntriesInItsLogUpToThePostedCount) {
    LinkFolder folder;
    folder.mapEveryCostCentre();
    folder.useGeneratedBatch(40, 905);
    // 40 commits of 100 ms each: about four progress intervals of a second.
    const QStringList log =
        folder.runBackground({QStringLiteral("ODBCMYOB_LATENCY_COMMIT=100"),
                              QStringLiteral("TERVANOMYOB_PROGRESS_LOG_SECONDS=1")},
                             0);
    const QRegularExpression entry(
        QStringLiteral("^Batch No: 905: ([0-9,]+) of 40 transactions posted(, about .* left|, "
                       "less than a minute left)?$"));
    const qsizetype begin = log.indexOf(QStringLiteral("Processing Batch No: 905"));
    ASSERT_GE(begin, 0) << log.join('\n').toStdString();
    QList<int> counts;
    for (const QString& line : log.mid(begin + 1)) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch()) {
            counts.append(match.captured(1).remove(QLatin1Char(',')).toInt());
        }
    }
    ASSERT_GE(counts.size(), 3) << log.join('\n').toStdString();
    for (qsizetype i = 1; i < counts.size(); ++i) {
        EXPECT_GT(counts.at(i), counts.at(i - 1)) << log.join('\n').toStdString();
    }
    EXPECT_EQ(counts.last(), 40);
    EXPECT_EQ(folder.count(QStringLiteral("select count(*) from GeneralJournals")), 40);
    EXPECT_TRUE(folder.summary().first().contains(QStringLiteral("; 40 posted,")))
        << folder.summary().join('\n').toStdString();
}

namespace {

// "posted|already in MYOB|refused" per batch number, from a run's summary.
QMap<QString, QString> summaryCounts(const QStringList& summary) {
    static const QRegularExpression kLine(
        QStringLiteral("^Batch (\\d+): .*; (\\d+) posted, (\\d+) already in MYOB, (\\d+) refused"));
    QMap<QString, QString> counts;
    for (const QString& text : summary) {
        const QRegularExpressionMatch match = kLine.match(text);
        if (match.hasMatch()) {
            counts.insert(match.captured(1), match.captured(2) + QLatin1Char('|') +
                                                 match.captured(3) + QLatin1Char('|') +
                                                 match.captured(4));
        }
    }
    return counts;
}

// A report's amount in cents: its digits, whatever the locale's currency form.
qint64 reportCents(QString text) {
    text.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
    return std::llround(text.toDouble() * 100.0);
}

// The run's posting report, named on the summary's total line.
QString reportOf(const QStringList& summary) {
    const qsizetype at = summary.last().indexOf(QStringLiteral("; report "));
    return at < 0 ? QString()
                  : QString::fromUtf8(test::readBytes(summary.last().mid(at + 9).trimmed()));
}

// The report's section that begins with the anchor, up to the end of its table.
QString reportSection(const QString& report, const QString& anchor) {
    const qsizetype from = report.indexOf(anchor);
    return from < 0 ? QString()
                    : report.mid(from, report.indexOf(QStringLiteral("</table>"), from) - from);
}

// "posted|already in MYOB|refused" per batch number from the report's module table, what
// the interrupted run posted counted as posted; and that part apart, per batch.
struct ReportModules {
    QMap<QString, QString> counts;
    QMap<QString, int> postedEarlier;
};

ReportModules reportModules(const QString& report) {
    const QString table = reportSection(report, QStringLiteral("<h2>Transactions by module</h2>"));
    const bool earlierColumn = table.contains(QStringLiteral("Posted by the interrupted run"));
    static const QRegularExpression kRow(QStringLiteral(
        "<tr><td>(\\d+)</td><td>[^<]*</td>((?:<td class=\"num\">[^<]*</td>)+)</tr>"));
    static const QRegularExpression kNumber(QStringLiteral("<td class=\"num\">([^<]*)</td>"));
    QMap<QString, QList<int>> sums;
    for (const QRegularExpressionMatch& match : kRow.globalMatch(table)) {
        QList<int> values;
        for (const QRegularExpressionMatch& cell : kNumber.globalMatch(match.captured(2))) {
            values.append(
                cell.captured(1).remove(QRegularExpression(QStringLiteral("[^0-9]"))).toInt());
        }
        if (!earlierColumn) {
            values.insert(1, 0);
        }
        QList<int>& sum = sums[match.captured(1)];
        sum.resize(values.size());
        for (qsizetype i = 0; i < values.size(); ++i) {
            sum[i] += values.at(i);
        }
    }
    ReportModules modules;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const QList<int>& v = *it; // posted, posted earlier, already in MYOB, refused, cutover
        modules.counts.insert(
            it.key(), QStringLiteral("%1|%2|%3").arg(v.at(0) + v.at(1)).arg(v.at(2)).arg(v.at(3)));
        modules.postedEarlier.insert(it.key(), v.at(1));
    }
    return modules;
}

// "account|debit cents|credit cents" per account of the report's table that begins with the
// anchor (account numbers without separator).
QStringList reportAccounts(const QString& report, const QString& anchor) {
    static const QRegularExpression kRow(
        QStringLiteral("<tr><td>([^<]*)</td><td>[^<]*</td><td class=\"num\">([^<]*)</td><td "
                       "class=\"num\">([^<]*)</td>"));
    QStringList accounts;
    for (const QRegularExpressionMatch& match : kRow.globalMatch(reportSection(report, anchor))) {
        accounts << match.captured(1).remove(QLatin1Char('-')) + QLatin1Char('|') +
                        QString::number(reportCents(match.captured(2))) + QLatin1Char('|') +
                        QString::number(reportCents(match.captured(3)));
    }
    return accounts;
}

// The same of what the company file holds of the batches (their journal lines, by the memo's
// batch number) as MYOB books them: each line's amount ex tax to its account, its tax to the
// linked account of its tax code (collected, or paid for a journal reported as a purchase).
QStringList companyJournalAccounts(const LinkFolder& folder, const QStringList& batches) {
    QStringList memos;
    for (const QString& batch : batches) {
        memos << QStringLiteral("j.Memo like '%% Batch No: %1 [%%'").arg(batch);
    }
    const QString ofTheBatches =
        QLatin1Char('(') + memos.join(QStringLiteral(" or ")) + QLatin1Char(')');
    const QString lines =
        QStringLiteral("from GeneralJournalLines l join GeneralJournals j on j.GeneralJournalID = "
                       "l.GeneralJournalID join Accounts a on a.AccountID = l.AccountID ");
    return folder.company().sql(
        QStringLiteral(
            "select replace(account, '-', ''), cast(round(sum(debit) * 100) as integer), "
            "cast(round(sum(credit) * 100) as integer) from ("
            "select a.AccountNumber as account, case when l.IsDebit = 'Y' then "
            "l.TaxExclusiveAmount else 0 end as debit, case when l.IsDebit = 'Y' then 0 else "
            "l.TaxExclusiveAmount end as credit ") +
        lines + QStringLiteral("where ") + ofTheBatches +
        QStringLiteral(
            " union all select coalesce(t.AccountNumber, a.AccountNumber), case when "
            "l.IsDebit = 'Y' then l.TaxAmount else 0 end, case when l.IsDebit = 'Y' then 0 "
            "else l.TaxAmount end ") +
        lines +
        QStringLiteral(
            "left join TaxCodes c on c.TaxCodeID = l.TaxCodeID left join Accounts t on "
            "t.AccountID = case when j.ReportingMethod = 'P' then c.TaxPaidAccountID else "
            "c.TaxCollectedAccountID end where l.TaxAmount <> 0 and ") +
        ofTheBatches + QStringLiteral(") group by 1 order by 1"));
}

// The summary of a clean run over the demo batches, made once.
const QMap<QString, QString>& cleanSummaryCounts() {
    static const QMap<QString, QString> kCounts = [] {
        LinkFolder folder;
        folder.runBackground();
        return summaryCounts(folder.summary());
    }();
    return kCounts;
}

} // namespace

// A run killed (SIGKILL) before one of its MYOB commits, then run again: the recovering run's
// summary and report count each batch's transactions once, those the killed run committed
// as posted by it, and the report's journal totals per account are the company file's lines
// of those batches. Killed inside a two-row purchase (sent, not committed) after two purchases
// were committed, and inside the first and the third journal of the second batch.
TEST(PostingRun, ARecoveringRunCountsEachTransactionOnceAndItsTotalsTieToTheCompanyFile) {
    struct Case {
        const char* killBefore; // the commit's "table|key"
        const char* batch;      // the batch the kill falls into
        int postedEarlier;      // what the recovering run reports the killed run committed
    };
    const Case cases[] = {
        {"FINANCIALPURCHASEINVOICES|6003", "101", 2},
        {"FINANCIALCUSTPAYMENT|", "102", 0},
        {"FINANCIALSALESINVOICES|", "102", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.killBefore);
        LinkFolder folder;
        folder.runWithPauses(
            [&c](const QString& commit, QProcess& process) {
                if (!commit.startsWith(QString::fromLatin1(c.killBefore))) {
                    return true;
                }
                process.kill();
                return false;
            },
            QStringLiteral("TERVANOMYOB_TEST_PAUSE_BEFORE_COMMIT"));
        ASSERT_TRUE(folder.pendingBatches().contains(
            QStringLiteral("ACC_%1.dat").arg(QString::fromLatin1(c.batch))));

        folder.runBackground({}, folder.pendingBatches().contains(kBatches[1]) ? 1 : 0);
        EXPECT_EQ(folder.counts(), baseline());
        const QMap<QString, QString> summary = summaryCounts(folder.summary());
        ASSERT_TRUE(summary.contains(QString::fromLatin1(c.batch)))
            << folder.summary().join('\n').toStdString();
        for (auto it = summary.cbegin(); it != summary.cend(); ++it) {
            EXPECT_EQ(*it, cleanSummaryCounts().value(it.key()))
                << "batch " << it.key().toStdString();
        }
        const QString report = reportOf(folder.summary());
        ASSERT_FALSE(report.isEmpty());
        const ReportModules modules = reportModules(report);
        EXPECT_EQ(modules.counts, summary);
        EXPECT_EQ(modules.postedEarlier.value(QString::fromLatin1(c.batch)), c.postedEarlier);
        EXPECT_EQ(reportAccounts(report, QStringLiteral("<a name=\"accounts\">")),
                  companyJournalAccounts(folder, summary.keys()));
    }
}

// A run killed after archiving a batch and before removing its run record: the next run
// removes the record, whose batch no run would take up again, and posts the rest as usual.
TEST(PostingRun, TheRunRecordOfABatchArchivedBeforeAKillIsRemovedByTheNextRun) {
    LinkFolder folder;
    folder.runWithPauses(
        [](const QString&, QProcess& process) {
            process.kill();
            return false;
        },
        QStringLiteral("TERVANOMYOB_TEST_PAUSE_BEFORE_RECORD_REMOVAL"));
    ASSERT_EQ(folder.runRecords(), QStringList{kBatches[0] + QStringLiteral(".run")});
    ASSERT_FALSE(folder.pendingBatches().contains(kBatches[0]));

    folder.runBackground();
    EXPECT_TRUE(folder.runRecords().isEmpty()) << folder.runRecords().join(' ').toStdString();
    EXPECT_TRUE(folder.pendingBatches().isEmpty());
    EXPECT_EQ(folder.counts(), baseline());
}
