// The posting report and the preview, on demo link folders: real runs in this process (staging
// database, stand-in driver, sandbox company file), their reports compared with what the
// company file holds afterwards.

#include "app/PostingReport.h"
#include "app/BackgroundLog.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/ReportArchive.h"
#include "app/RunModes.h"
#include "common/DateText.h"
#include "common/ForwardingUserInterface.h"
#include "support/DemoLinkFolder.h"
#include "support/RecordingUserInterface.h"
#include "support/SandboxCompany.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// Rounds to whole cents so that doubles from the report and from SQL text compare exactly; 0.1 +
// 0.2 gives 30.000000000000004 after the multiply, and that rounds to 30.
qint64 cents(double amount) {
    return std::llround(amount * 100.0);
}

// Debit and credit cents by account number (digits only, as the journal lines carry it).
using AccountCents = QMap<QString, std::pair<qint64, qint64>>;

// Keys are the tally's account keys unchanged, and each pair is debit then credit in cents.
AccountCents reportCents(const PostingReport& report) {
    AccountCents result;
    for (auto it = report.run.tally.accounts().cbegin(); it != report.run.tally.accounts().cend();
         ++it) {
        result.insert(it.key(), {cents(it->debit), cents(it->credit)});
    }
    return result;
}

// Amount ex tax, tax and amount inc tax cents of the purchase lines by account number, and
// of the purchases' freight under "Freight".
using PurchaseCents = QMap<QString, std::array<qint64, 3>>;

// One entry per purchase account, plus the freight totals under "Freight"; the three values are ex
// tax, tax and inc tax, in that order, to match companyPurchaseCents.
PurchaseCents purchaseCents(const PostingReport& report) {
    PurchaseCents result;
    const auto add = [&result](const QString& key, const PurchaseTotals& totals) {
        result.insert(key, {cents(totals.exTax), cents(totals.tax), cents(totals.incTax)});
    };
    for (auto it = report.run.tally.purchaseAccounts().cbegin();
         it != report.run.tally.purchaseAccounts().cend(); ++it) {
        add(it.key(), *it);
    }
    add(QStringLiteral("Freight"), report.run.tally.purchaseFreight());
    return result;
}

// Keeps digits only, so "1-1300" becomes "11300", the form in which the tally keys its accounts.
QString digits(QString text) {
    text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return text;
}

class DemoFolder : public test::DemoLinkFolder {
public:
    // Puts the demo folder in use in this process and makes sure a QCoreApplication exists before
    // any session or SQL runs.
    DemoFolder() {
        useInThisProcess();
        test::ensureCoreApplication();
    }

    const test::SandboxCompany& company() const { return company_; }

    struct Outcome {
        PostingReport report;
        QString path;
    };
    // The program opened and closed: what its first start takes over is taken.
    void open() const {
        test::RecordingUserInterface ui;
        BackgroundLog log;
        LinkSession session(RunModes::fromArguments({QStringLiteral("tervanomyob")}), dir(), ui,
                            log);
        // The first start's work happens here; the connection is then closed so that the next
        // session opens the company file afresh.
        session.startAfterFirstShow();
        session.myob().connection().close();
    }

    // One run (or preview) as the window starts it.
    Outcome run(bool preview = false) const {
        test::RecordingUserInterface ui;
        BackgroundLog log;
        LinkSession session(RunModes::fromArguments({QStringLiteral("tervanomyob")}), dir(), ui,
                            log);
        // PostingRun is built before startAfterFirstShow, and the report and its path are read
        // only after the connection has closed.
        PostingRun run(session);
        session.startAfterFirstShow();
        if (preview) {
            run.preview();
        } else {
            run.post();
        }
        session.myob().connection().close();
        // The path is empty after a preview, which the preview test relies on.
        return {run.lastReport(), run.lastReportPath()};
    }

    // What the company file's journal lines hold per account.
    AccountCents companyCents() const {
        AccountCents result;
        // Each row comes back as '|'-separated text: account number, then the debit and the credit
        // sums of tax-inclusive amounts.
        for (const QString& row : company_.sql(QStringLiteral(
                 "select a.AccountNumber, "
                 "sum(case when l.IsDebit = 'Y' then l.TaxInclusiveAmount else 0 end), "
                 "sum(case when l.IsDebit = 'N' then l.TaxInclusiveAmount else 0 end) "
                 "from GeneralJournalLines l join Accounts a on a.AccountID = l.AccountID "
                 "group by a.AccountNumber"))) {
            const QStringList f = row.split(QLatin1Char('|'));
            // Account numbers are reduced to digits so that the keys match reportCents.
            result.insert(digits(f.at(0)), {cents(f.at(1).toDouble()), cents(f.at(2).toDouble())});
        }
        return result;
    }

    // What the company file's service purchase lines hold per account, and its purchases'
    // freight (whose tax is the purchases' total tax beyond that of their lines).
    PurchaseCents companyPurchaseCents() const {
        PurchaseCents result;
        for (const QString& row : company_.sql(QStringLiteral(
                 "select a.AccountNumber, sum(l.TaxExclusiveAmount), sum(l.TaxAmount), "
                 "sum(l.TaxInclusiveAmount) from ServicePurchaseLines l "
                 "join Accounts a on a.AccountID = l.AccountID group by a.AccountNumber"))) {
            const QStringList f = row.split(QLatin1Char('|'));
            result.insert(digits(f.at(0)), {cents(f.at(1).toDouble()), cents(f.at(2).toDouble()),
                                            cents(f.at(3).toDouble())});
        }
        // Freight tax is derived rather than stored: with a total TotalTax of 45.00 and line tax
        // of 39.00, freight tax is 6.00.
        const QStringList freight =
            company_
                .sql(QStringLiteral("select coalesce(sum(TaxExclusiveFreight), 0), "
                                    "coalesce(sum(TotalTax), 0) - (select "
                                    "coalesce(sum(TaxAmount), 0) from "
                                    "ServicePurchaseLines), "
                                    "coalesce(sum(TaxInclusiveFreight), 0) from Purchases"))
                .first()
                .split(QLatin1Char('|'));
        result.insert(QStringLiteral("Freight"),
                      {cents(freight.at(0).toDouble()), cents(freight.at(1).toDouble()),
                       cents(freight.at(2).toDouble())});
        return result;
    }

    // Every file under the folder with a hash of its bytes.
    QStringList snapshot(const QString& sub) const {
        QStringList files;
        // Walks subfolders as well, and each entry pairs a full path with the SHA-1 of its bytes,
        // so two snapshots are equal only when names and contents match.
        QDirIterator it(file(sub), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << path + QLatin1Char(' ') +
                         QString::fromLatin1(QCryptographicHash::hash(test::readBytes(path),
                                                                      QCryptographicHash::Sha1)
                                                 .toHex());
        }
        // Sorted, because the order of QDirIterator is not fixed.
        files.sort();
        return files;
    }

private:
    // Opens the demo.myo already present in the folder instead of creating a company file.
    test::SandboxCompany company_{
        test::SandboxCompany::ExistingFile{file(QStringLiteral("demo.myo"))}};
};

// The refusal that the demo's unmapped batch receives; three tests look for it.
const QString kUnmapped = QStringLiteral("Null value in parameter: AccountNumber");

// Also requires the refusal to carry a key and a date, so a refusal missing either one does not
// count.
bool refusedWith(const PostingReport& report, const QString& batch, const QString& message) {
    for (const RefusedTransaction& refused : report.run.tally.refused()) {
        if (refused.batchNumber == batch && refused.message == message && !refused.key.isEmpty() &&
            !refused.date.isEmpty()) {
            return true;
        }
    }
    return false;
}

// Takes a pointer to an int member of ModuleTally, so &ModuleTally::posted sums the posted counts
// across all modules.
int sum(const PostingReport& report, int ModuleTally::*count) {
    int total = 0;
    for (const ModuleTally& module : report.run.tally.modules()) {
        total += module.*count;
    }
    return total;
}

} // namespace

TEST(PostingReport, TheDemoRunReportsWhatTheCompanyFileHoldsAndEscapesMYOBsNames) {
    DemoFolder folder;
    // A name from MYOB with every character that HTML gives a meaning to.
    folder.company().sql(QStringLiteral("update Accounts set AccountName = 'Sales <Retail> & "
                                        "O''Brien' where AccountName like '%Sales%'"));
    const DemoFolder::Outcome outcome = folder.run();
    const PostingReport& report = outcome.report;

    // The demo holds three batches, and only 102 fails as a whole.
    ASSERT_EQ(report.run.batches.size(), 3);
    for (const BatchResult& batch : report.run.batches) {
        EXPECT_EQ(batch.batchFailed, batch.number == QStringLiteral("102"))
            << batch.number.toStdString();
    }
    EXPECT_TRUE(refusedWith(report, QStringLiteral("102"), kUnmapped));
    EXPECT_GT(sum(report, &ModuleTally::posted), 0);

    const AccountCents inCompany = folder.companyCents();
    ASSERT_FALSE(inCompany.isEmpty());
    // QMap equality compares keys as well as values, so any account missing on either side fails,
    // not only amounts that differ.
    EXPECT_EQ(reportCents(report), inCompany);
    EXPECT_TRUE(report.balanced());
    // Debit and credit must also match in cents and be nonzero, so an empty run cannot pass as
    // balanced.
    EXPECT_EQ(cents(report.accountTotals().debit), cents(report.accountTotals().credit));
    EXPECT_GT(cents(report.accountTotals().debit), 0);

    // The purchases, by the accounts of their lines, and their freight.
    const PurchaseCents purchasesInCompany = folder.companyPurchaseCents();
    ASSERT_GT(purchasesInCompany.size(), 1);
    // Freight ex tax must be positive, so the freight path is actually exercised.
    EXPECT_GT(purchasesInCompany.value(QStringLiteral("Freight")).at(0), 0);
    EXPECT_EQ(purchaseCents(report), purchasesInCompany);

    // The file: in reportFiles, self-contained, with the refusal and the escaped name.
    ASSERT_FALSE(outcome.path.isEmpty());
    // The report is written directly in the folder's Reports directory, not in a subfolder.
    EXPECT_EQ(QFileInfo(outcome.path).absolutePath(),
              QDir(folder.file(QStringLiteral("Reports"))).absolutePath());
    const QString html = QString::fromUtf8(test::readBytes(outcome.path));
    EXPECT_TRUE(html.contains(kUnmapped));
    EXPECT_TRUE(html.contains(QStringLiteral("Purchase lines by MYOB account")));
    // Each of <, >, & and the apostrophe must appear escaped, and the raw <Retail> must not appear
    // anywhere.
    EXPECT_TRUE(html.contains(QStringLiteral("Sales &lt;Retail&gt; &amp; O&#39;Brien")));
    EXPECT_FALSE(html.contains(QStringLiteral("<Retail>")));
    // Checked without regard to letter case, so "<SCRIPT" or "SRC=" fails too.
    for (const char* outside : {"<script", "src=", "href=", "@import", "url("}) {
        EXPECT_FALSE(html.contains(QLatin1String(outside), Qt::CaseInsensitive)) << outside;
    }
}

TEST(PostingReport, ARunOverTransactionsMYOBHoldsReportsThemAllAsAlreadyThereWithZeroTotals) {
    DemoFolder folder;
    const PostingReport first = folder.run().report;
    // Supplier card modules, whose names contain Supplier but not Invoice, are counted separately,
    // because a second run updates those cards again instead of finding them already present.
    int cardsPosted = 0;
    for (const ModuleTally& module : first.run.tally.modules()) {
        if (module.module.contains(QStringLiteral("Supplier"), Qt::CaseInsensitive) &&
            !module.module.contains(QStringLiteral("Invoice"), Qt::CaseInsensitive)) {
            cardsPosted += module.posted;
        }
    }
    // The same transactions exported again as new batches.
    int number = 201;
    for (const char* scenario : {"purchases", "sales", "inventory"}) {
        // Runs the export tool once per scenario file, writing into pending; each run must exit
        // with code 0.
        const auto exported = test::runProgram(
            test::binPath(QStringLiteral("tervano-export")),
            {QStringLiteral("--scenario"),
             test::sourcePath(QStringLiteral("demo/%1.json").arg(QLatin1String(scenario))),
             QStringLiteral("--batch"), QString::number(number++), QStringLiteral("--out"),
             folder.file(QStringLiteral("pending"))});
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    }
    const PostingReport again = folder.run().report;

    ASSERT_EQ(again.run.batches.size(), 3);
    for (const ModuleTally& module : again.run.tally.modules()) {
        const bool cards =
            module.module.contains(QStringLiteral("Supplier"), Qt::CaseInsensitive) &&
            !module.module.contains(QStringLiteral("Invoice"), Qt::CaseInsensitive);
        if (!cards) { // supplier cards are updated again, which is no transaction
            EXPECT_EQ(module.posted, 0) << module.module.toStdString();
        }
    }
    // Everything the first run posted, less the cards, must now be found already in MYOB; for
    // example, 40 posted with 5 cards means 35 already there.
    EXPECT_EQ(sum(again, &ModuleTally::alreadyInMYOB),
              sum(first, &ModuleTally::posted) - cardsPosted);
    // Nothing new is booked, so every account table is empty and every total is zero.
    EXPECT_TRUE(again.run.tally.accounts().isEmpty());
    EXPECT_TRUE(again.run.tally.purchaseAccounts().isEmpty());
    EXPECT_EQ(cents(again.run.tally.purchaseFreight().incTax), 0);
    EXPECT_EQ(cents(again.accountTotals().debit), 0);
    EXPECT_EQ(cents(again.accountTotals().credit), 0);
    // 202 is the second re-exported batch, made from the sales scenario, and it is refused for the
    // same unmapped account.
    EXPECT_TRUE(refusedWith(again, QStringLiteral("202"), kUnmapped));
}

TEST(PostingReport, RunsInTheSameSecondGetReportsOfTheirOwnAndTheOldestGoBeyond200) {
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("Reports"));
    ReportArchive archive(folder);
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 15, 42));
    // 198 reports dated the day before and one second apart, so together with the two below the
    // archive holds exactly 200.
    for (int i = 0; i < 198; ++i) {
        ASSERT_FALSE(
            archive.write(QStringLiteral("old %1").arg(i), start.addDays(-1).addSecs(i)).isEmpty());
    }
    // Two writes with the same timestamp must produce separate files, each keeping its own bytes.
    const QString first = archive.write(QStringLiteral("first"), start);
    const QString second = archive.write(QStringLiteral("second"), start);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(test::readBytes(first), QByteArray("first"));
    EXPECT_EQ(test::readBytes(second), QByteArray("second"));
    ASSERT_EQ(archive.reportFiles().size(), 200);
    // reportFiles lists the oldest first, so first() is the earliest of the old reports.
    const QString oldest = archive.reportFiles().first();

    // The 201st write removes exactly one file, the oldest, while first, from the same second,
    // stays.
    const QString third = archive.write(QStringLiteral("third"), start);
    const QStringList reports = archive.reportFiles();
    EXPECT_EQ(reports.size(), 200);
    EXPECT_FALSE(reports.contains(oldest));
    EXPECT_EQ(reports.last(), QFileInfo(third).fileName());
    EXPECT_TRUE(reports.contains(QFileInfo(first).fileName()));
}

TEST(PostingReport, APreviewChangesNothingListsTheRefusalsAndPredictsTheRun) {
    DemoFolder folder;
    folder.open(); // takes the ERP's lookup files over from the pending folder
    // The company file's bytes and the hashed snapshots are taken after open(), so the first
    // start's takeover is not counted as a change made by the preview.
    const QByteArray companyBefore = test::readBytes(folder.file(QStringLiteral("demo.myo")));
    const QStringList pendingBefore = folder.snapshot(QStringLiteral("pending"));
    const QStringList processedBefore = folder.snapshot(QStringLiteral("processed"));
    ASSERT_FALSE(pendingBefore.isEmpty());

    const DemoFolder::Outcome preview = folder.run(true);
    EXPECT_TRUE(preview.report.preview);
    EXPECT_TRUE(preview.path.isEmpty());
    // The Reports directory may exist, but it must hold nothing after a preview.
    EXPECT_FALSE(QDir(folder.file(QStringLiteral("Reports"))).exists() &&
                 !QDir(folder.file(QStringLiteral("Reports"))).isEmpty());
    EXPECT_EQ(test::readBytes(folder.file(QStringLiteral("demo.myo"))), companyBefore);
    EXPECT_EQ(folder.snapshot(QStringLiteral("pending")), pendingBefore);
    EXPECT_EQ(folder.snapshot(QStringLiteral("processed")), processedBefore);
    EXPECT_TRUE(refusedWith(preview.report, QStringLiteral("102"), kUnmapped));
    EXPECT_TRUE(postingReportHtml(preview.report).contains(QStringLiteral("Preview")));

    const DemoFolder::Outcome real = folder.run();
    EXPECT_FALSE(reportCents(real.report).isEmpty());
    // The preview's figures must equal those of the real run that follows on the same folder, both
    // per account and per purchase account.
    EXPECT_EQ(reportCents(preview.report), reportCents(real.report));
    EXPECT_EQ(purchaseCents(preview.report), purchaseCents(real.report));
    EXPECT_EQ(purchaseCents(real.report), folder.companyPurchaseCents());
    // Modules are compared by index, so the preview and the run must list them in the same order.
    ASSERT_EQ(preview.report.run.tally.modules().size(), real.report.run.tally.modules().size());
    for (qsizetype i = 0; i < real.report.run.tally.modules().size(); ++i) {
        const ModuleTally& would = preview.report.run.tally.modules().at(i);
        const ModuleTally& did = real.report.run.tally.modules().at(i);
        EXPECT_EQ(would.posted, did.posted) << did.module.toStdString();
        EXPECT_EQ(would.refused, did.refused) << did.module.toStdString();
        EXPECT_EQ(would.alreadyInMYOB, did.alreadyInMYOB) << did.module.toStdString();
    }
}

namespace {

// Whether a refusal of the report says that the cost centre has no MYOB account and where it
// is mapped.
bool adviceNames(const PostingReport& report, const QString& costCentre) {
    for (const RefusedTransaction& refused : report.run.tally.refused()) {
        for (const QString& advice : refused.advice) {
            // Only the start and the end are matched; the text in between, which names where the
            // cost centre is mapped, can vary.
            if (advice.startsWith(QStringLiteral("Cost centre ") + costCentre +
                                  QStringLiteral(" of ")) &&
                advice.endsWith(QStringLiteral("has no MYOB account: map it on the Mapping tab"))) {
                return true;
            }
        }
    }
    return false;
}

// The head's batch numbers, in the order the run took the batches up.
const QRegularExpression kBatchesRow(
    QStringLiteral("<th>Batches</th><td>(101|102|103), (101|102|103), (101|102|103)</td>"));

// Joins the bytes of every file directly in the folder, without going into subfolders; callers
// only search the result for substrings, so the order does not matter.
QByteArray allFiles(const QString& folder) {
    QByteArray bytes;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        bytes += test::readBytes(file.absoluteFilePath());
    }
    return bytes;
}

} // namespace

TEST(PostingReport, TheReportNamesTheCompanyTheBatchesMYOBsAccountsAndTheUnmappedCostCentres) {
    DemoFolder folder;
    // A purchase's cost centre unmapped beside the sales journal's that the demo leaves so.
    folder.rebuildMapping(QStringLiteral("accmap"),
                          {{QStringLiteral(R"("OFFICE-EXP", "MYOBCode": "6-1000")"),
                            QStringLiteral(R"("OFFICE-EXP", "MYOBCode": "")")}});
    // Sets the company name that the report's head must show.
    folder.company().sql(
        QStringLiteral("update DataFileInformation set CompanyName = 'Kauri Coast Joinery'"));
    folder.open();
    // The preview runs first and the real run follows on the same folder, and both must name the
    // same things.
    for (const bool preview : {true, false}) {
        SCOPED_TRACE(preview ? "preview" : "run");
        const PostingReport report = folder.run(preview).report;
        EXPECT_TRUE(adviceNames(report, QStringLiteral("SALES-WEB")));
        EXPECT_TRUE(adviceNames(report, QStringLiteral("OFFICE-EXP")));
        const QString html = postingReportHtml(report);
        EXPECT_TRUE(html.contains(QStringLiteral("Cost centre OFFICE-EXP of ")));
        EXPECT_TRUE(html.contains(QStringLiteral("<td>Kauri Coast Joinery</td>")));
        // Each of the three cells may be 101, 102 or 103, so the row is matched without fixing the
        // order in which the run took the batches.
        EXPECT_TRUE(html.contains(kBatchesRow));
        // Accounts as MYOB lists them, never as the digits the journal lines carry.
        EXPECT_TRUE(html.contains(QStringLiteral("<td>1-1300</td>")));
        // A cell of five digits would be an account written as digits, such as 11300 instead of
        // 1-1300.
        EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("<td>[0-9]{5}</td>"))));
    }
    // The ERP's acknowledgements keep the refusals' own words.
    const QByteArray acknowledgements = allFiles(folder.file(QStringLiteral("processed")));
    EXPECT_TRUE(acknowledgements.contains("Null value in parameter: AccountNumber"));
    EXPECT_TRUE(acknowledgements.contains("[MYOB ODBC]"));
    // The acknowledgement files keep MYOB's own refusal text but must not contain the report's
    // mapping advice.
    EXPECT_FALSE(acknowledgements.contains("Mapping tab"));
}

TEST(PostingReport, ARunThatCannotStartSaysWhyAndListsTheBatchesThatStayPending) {
    struct Case {
        const char* name;
        std::function<void(const DemoFolder&)> cause;
        const char* said;
    };
    // Each case breaks one thing before a background run: the company file, the link database, the
    // processed folder or the tax mapping.
    const QList<Case> cases{
        {"company file missing",
         [](const DemoFolder& folder) {
             QFile::rename(folder.file(QStringLiteral("demo.myo")),
                           folder.file(QStringLiteral("moved.myo")));
         },
         "demo.myo was not found"},
        {"staging database missing",
         [](const DemoFolder& folder) { QFile::remove(folder.file(QStringLiteral("zudavo.fdb"))); },
         "The accounting link database was not found - "},
        {"processed folder missing",
         [](const DemoFolder& folder) {
             QDir(folder.file(QStringLiteral("processed"))).removeRecursively();
         },
         "The processed folder "},
        {"tax codes unmapped",
         [](const DemoFolder& folder) {
             folder.rebuildMapping(QStringLiteral("taxmap"),
                                   {{QStringLiteral(R"("S15", "MYOBCode": "GST")"),
                                     QStringLiteral(R"("S15", "MYOBCode": "")")}});
         },
         "Please map Tax Codes before processing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoFolder folder;
        c.cause(folder);
        // Runs the program as a separate process in BACKGROUND mode, with the folder's
        // environment; it must exit with code 2.
        const auto result = test::runProgram(test::binPath(QStringLiteral("tervanomyob")),
                                             {QStringLiteral("BACKGROUND")}, folder.environment());
        const QString summary = QString::fromLocal8Bit(result.out);
        EXPECT_EQ(result.exitCode, 2) << summary.toStdString();
        const QString said = QString::fromUtf8(c.said);
        EXPECT_TRUE(summary.contains(QStringLiteral("Batch 101: Not acknowledged, left pending "
                                                    "(the run could not start)")))
            << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("Total: 3 batches;"))) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("run could not start: ")))
            << summary.toStdString();
        EXPECT_TRUE(summary.contains(said)) << summary.toStdString();
        // Only the part before " - " must appear in the background log, for example "The
        // accounting link database was not found".
        EXPECT_TRUE(QString::fromLatin1(allFiles(folder.file(QStringLiteral("Background_Logs"))))
                        .contains(said.section(QStringLiteral(" - "), 0, 0)));
        const QStringList reports =
            ReportArchive(folder.file(QStringLiteral("Reports"))).reportFiles();
        // Exactly one report is written, even though the run never started.
        ASSERT_EQ(reports.size(), 1);
        const QString html = QString::fromUtf8(
            test::readBytes(folder.file(QStringLiteral("Reports/") + reports.first())));
        EXPECT_TRUE(html.contains(QStringLiteral("<td>Could not start: ")));
        // The reason is compared in its HTML-escaped form, because the report escapes text.
        EXPECT_TRUE(html.contains(said.toHtmlEscaped())) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("stay pending for the next run")));
        EXPECT_TRUE(html.contains(kBatchesRow)) << html.toStdString();
        // All three batch files must still be in pending.
        EXPECT_EQ(QDir(folder.file(QStringLiteral("pending")))
                      .entryList({QStringLiteral("*.dat")}, QDir::Files)
                      .size(),
                  3);
    }
}

namespace {

// The window's "Processing Completed", noting the reports written by the time it is shown.
class CompletionWatch final : public ForwardingUserInterface {
public:
    CompletionWatch(UserInterface& ui, QString reports)
        : ForwardingUserInterface(ui), reports_(std::move(reports)) {}

    // Only the exact text "Processing Completed" records the time and the report count, and every
    // message is still passed on.
    void showInformation(const QString& text) override {
        if (text == QStringLiteral("Processing Completed")) {
            shownAt = QDateTime::currentDateTime();
            reportsWhenShown = ReportArchive(reports_).reportFiles().size();
        }
        ForwardingUserInterface::showInformation(text);
    }

    QDateTime shownAt;
    // Stays -1 until the completion message is seen, so a run that never shows it fails the count
    // check.
    qsizetype reportsWhenShown = -1;

private:
    QString reports_;
};

} // namespace

TEST(PostingReport, TheWindowWritesTheReportBeforeItSaysProcessingCompletedAndEndsItWithTheRun) {
    DemoFolder folder;
    test::RecordingUserInterface recording;
    CompletionWatch ui(recording, folder.file(QStringLiteral("Reports")));
    BackgroundLog log;
    LinkSession session(RunModes::fromArguments({QStringLiteral("tervanomyob")}), folder.dir(), ui,
                        log);
    PostingRun run(session);
    session.startAfterFirstShow();
    run.post();
    session.myob().connection().close();
    ASSERT_TRUE(ui.shownAt.isValid());
    // One report must already exist when the completion message appears, and the run's end time
    // must not come after it.
    EXPECT_EQ(ui.reportsWhenShown, 1);
    EXPECT_LE(run.lastReport().ended, ui.shownAt);
}

namespace {

// The company file's journal lines as MYOB books them, worked out from the file alone: each
// line's amount ex tax to its account, its tax to the linked account of its tax code
// (collected, or paid for a journal reported as a purchase), by the digits of the accounts.
AccountCents bookedInCompany(const test::SandboxCompany& company, bool vat) {
    // VAT company files keep their codes in VATCodes with VAT-prefixed columns, and GST files in
    // TaxCodes; %1 in the second query takes this prefix.
    const QString codes = vat ? QStringLiteral("VAT") : QStringLiteral("Tax");
    AccountCents result;
    const auto add = [&result](const QStringList& rows) {
        for (const QString& row : rows) {
            const QStringList f = row.split(QLatin1Char('|'));
            auto& sums = result[digits(f.at(0))];
            sums.first += cents(f.at(1).toDouble());
            sums.second += cents(f.at(2).toDouble());
        }
    };
    // The first query books each line's amount ex tax to the line's own account.
    add(company.sql(
        QStringLiteral("select a.AccountNumber, "
                       "sum(case when l.IsDebit = 'Y' then l.TaxExclusiveAmount else 0 end), "
                       "sum(case when l.IsDebit = 'N' then l.TaxExclusiveAmount else 0 end) "
                       "from GeneralJournalLines l join Accounts a on a.AccountID = l.AccountID "
                       "group by a.AccountNumber")));
    // The second query books a taxed line's tax to its code's collected account, or to the paid
    // account when ReportingMethod is 'P'; coalesce falls back to the line's account when no tax
    // account is found.
    add(company.sql(
        QStringLiteral("select coalesce(t.AccountNumber, a.AccountNumber), "
                       "sum(case when l.IsDebit = 'Y' then l.TaxAmount else 0 end), "
                       "sum(case when l.IsDebit = 'N' then l.TaxAmount else 0 end) "
                       "from GeneralJournalLines l "
                       "join GeneralJournals j on j.GeneralJournalID = l.GeneralJournalID "
                       "join Accounts a on a.AccountID = l.AccountID "
                       "left join %1Codes c on c.%1CodeID = l.TaxCodeID "
                       "left join Accounts t on t.AccountID = case when j.ReportingMethod = 'P' "
                       "then c.%1PaidAccountID else c.%1CollectedAccountID end "
                       "where l.TaxAmount <> 0 group by 1")
            .arg(codes)));
    // Accounts whose debit and credit both come to zero cents are dropped, so that the map
    // compares with the report's booked accounts.
    for (auto it = result.begin(); it != result.end();) {
        it = it->first == 0 && it->second == 0 ? result.erase(it) : std::next(it);
    }
    return result;
}

} // namespace

TEST(PostingReport, JournalLinesByAccountTieToTheCompanyFileAsMYOBBooksThemWithGSTAndWithVAT) {
    for (const bool vat : {false, true}) {
        SCOPED_TRACE(vat ? "VAT" : "GST");
        DemoFolder folder;
        if (vat) {
            const QString file = folder.file(QStringLiteral("demo.myo"));
            ASSERT_TRUE(QFile::remove(file));
            // For VAT, the company file is recreated as edition 2 with demo data, and the tax
            // mapping's GST and FRE entries are rewritten to S and Z.
            const auto made =
                test::runProgram(test::binPath(QStringLiteral("myob-sandbox")),
                                 {QStringLiteral("create"), file, QStringLiteral("--edition"),
                                  QStringLiteral("2"), QStringLiteral("--demo")});
            ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
            folder.rebuildMapping(
                QStringLiteral("taxmap"),
                {{QStringLiteral(R"("MYOBCode": "GST")"), QStringLiteral(R"("MYOBCode": "S")")},
                 {QStringLiteral(R"("MYOBCode": "FRE")"), QStringLiteral(R"("MYOBCode": "Z")")}});
        }
        const PostingReport report = folder.run().report;
        const QMap<QString, AccountTotals> booked = report.bookedAccounts();
        AccountCents reported;
        for (auto it = booked.cbegin(); it != booked.cend(); ++it) {
            reported.insert(it.key(), {cents(it->debit), cents(it->credit)});
        }
        const AccountCents inCompany = bookedInCompany(folder.company(), vat);
        ASSERT_FALSE(inCompany.isEmpty());
        EXPECT_EQ(reported, inCompany);
        // The sales' tax on the linked account for tax collected, none left on Sales.
        EXPECT_GT(reported.value(QStringLiteral("21310")).second, 0);
        EXPECT_TRUE(report.balanced());
        EXPECT_GT(cents(report.accountTotals().debit), 0);
    }
}

namespace {

// An entry as one line of text: kind, number, date, memo, then each line's account digits,
// amounts with tax, tax code and tax in cents.
QString entryText(const QString& kind, const QString& number, const QString& date,
                  const QString& memo, const QStringList& lines) {
    // Fields are joined with '|' and lines with ';', so two entries are equal only when every
    // field and every line matches, in order.
    return kind + QLatin1Char('|') + number + QLatin1Char('|') + date + QLatin1Char('|') + memo +
           QLatin1Char('|') + lines.join(QLatin1Char(';'));
}

QString lineText(const QString& account, double debit, double credit, const QString& taxCode,
                 double tax) {
    // With "1-1300", 10.5, 0, " gst" and 1.37 as arguments, the result is "11300:1050:0:GST:137".
    return QStringLiteral("%1:%2:%3:%4:%5")
        .arg(digits(account))
        .arg(cents(debit))
        .arg(cents(credit))
        .arg(taxCode.trimmed().toUpper())
        .arg(cents(tax));
}

// The journals and purchases the company file holds beyond the given ids, in the order MYOB
// wrote them, as entryText lines.
QStringList companyEntriesAfter(const test::SandboxCompany& company, const QString& journalId,
                                const QString& purchaseId) {
    QStringList entries;
    QString current;
    QString head;
    QStringList lines;
    // Emits the entry gathered so far, if there is one, and always clears the lines; it must run
    // whenever the id changes and once more after the last row.
    const auto flush = [&] {
        if (!current.isEmpty()) {
            const QStringList f = head.split(QLatin1Char('|'));
            entries << entryText(f.at(0), f.at(1), f.at(2), f.at(3), lines);
        }
        lines.clear();
    };
    for (const QString& row : company.sql(
             QStringLiteral("select j.GeneralJournalID, j.GeneralJournalNumber, j.Date, j.Memo, "
                            "a.AccountNumber, l.IsDebit, l.TaxInclusiveAmount, "
                            "coalesce(c.TaxCode, ''), l.TaxAmount from GeneralJournals j "
                            "join GeneralJournalLines l on l.GeneralJournalID = j.GeneralJournalID "
                            "join Accounts a on a.AccountID = l.AccountID "
                            "left join TaxCodes c on c.TaxCodeID = l.TaxCodeID "
                            "where j.GeneralJournalID > %1 order by j.GeneralJournalID, "
                            "l.LineNumber")
                 .arg(journalId))) {
        const QStringList f = row.split(QLatin1Char('|'));
        // Rows come ordered by journal id and then line number, so a change of id starts a new
        // entry, whose head keeps its number, date and memo.
        if (f.at(0) != current) {
            flush();
            current = f.at(0);
            head = QStringLiteral("Journal|") + f.mid(1, 3).join(QLatin1Char('|'));
        }
        const double amount = f.at(6).toDouble();
        // IsDebit 'Y' puts the tax-inclusive amount in the debit column, and any other value puts
        // it in the credit column.
        const bool debit = f.at(5) == QStringLiteral("Y");
        lines << lineText(f.at(4), debit ? amount : 0.0, debit ? 0.0 : amount, f.at(7),
                          f.at(8).toDouble());
    }
    flush();
    // Cleared so that the first purchase row counts as a new entry, and addFreight and flush do
    // nothing before it.
    current.clear();
    // A purchase's freight, kept in its head, is a line of its own after its lines.
    const auto addFreight = [&] {
        // A purchase head holds number, date, memo, freight, freight tax code and freight tax as
        // fields 1 to 6, so the freight is field 4.
        const double freight = head.section(QLatin1Char('|'), 4, 4).toDouble();
        if (!current.isEmpty() && cents(freight) != 0) {
            // Freight has no account, so the account digits of its line are empty.
            lines << lineText(QString(), freight, 0.0, head.section(QLatin1Char('|'), 5, 5),
                              head.section(QLatin1Char('|'), 6, 6).toDouble());
        }
    };
    for (const QString& row : company.sql(
             QStringLiteral(
                 "select p.PurchaseID, p.PurchaseNumber, p.PurchaseDate, p.Memo, a.AccountNumber, "
                 "l.TaxInclusiveAmount, coalesce(c.TaxCode, ''), l.TaxAmount, "
                 "p.TaxInclusiveFreight, coalesce(fc.TaxCode, ''), p.TotalTax - (select "
                 "sum(TaxAmount) from ServicePurchaseLines s where s.PurchaseID = p.PurchaseID) "
                 "from Purchases p join ServicePurchaseLines l on l.PurchaseID = p.PurchaseID "
                 "join Accounts a on a.AccountID = l.AccountID "
                 "left join TaxCodes c on c.TaxCodeID = l.TaxCodeID "
                 "left join TaxCodes fc on fc.TaxCodeID = p.FreightTaxCodeID "
                 "where p.PurchaseID > %1 order by p.PurchaseID, l.LineNumber")
                 .arg(purchaseId))) {
        const QStringList f = row.split(QLatin1Char('|'));
        if (f.at(0) != current) {
            addFreight();
            flush();
            current = f.at(0);
            head = QStringLiteral("Purchase|") + f.mid(1, 3).join(QLatin1Char('|')) +
                   QLatin1Char('|') + f.mid(8, 3).join(QLatin1Char('|'));
        }
        // Purchase lines always go in the debit column.
        lines << lineText(f.at(4), f.at(5).toDouble(), 0.0, f.at(6), f.at(7).toDouble());
    }
    addFreight();
    flush();
    return entries;
}

// The report's entries as entryText lines: journals first, then purchases, as the company
// file's listing has them.
QStringList reportedEntries(const PostingReport& report) {
    QStringList journals;
    QStringList purchases;
    for (const PostedEntry& entry : report.run.tally.entries()) {
        QStringList lines;
        for (const EntryLine& line : entry.lines) {
            lines << lineText(line.account, line.debit, line.credit, line.taxCode, line.tax);
        }
        const bool purchase = entry.kind == PostedEntry::Kind::Purchase;
        (purchase ? purchases : journals) << entryText(
            purchase ? QStringLiteral("Purchase") : QStringLiteral("Journal"),
            report.entryNumber(entry), entry.date.toString(Qt::ISODate), entry.memo, lines);
    }
    // Journals come before purchases whatever the posting order was, to match the order of the two
    // queries in companyEntriesAfter.
    return journals + purchases;
}

} // namespace

TEST(PostingReport, TheEntriesPostedAreTheJournalsAndPurchasesTheCompanyFileGainedByNumber) {
    DemoFolder folder;
    // Entries MYOB held before the run are none of the run's.
    folder.company().sql(
        QStringLiteral("insert into GeneralJournals (GeneralJournalNumber, Date, Memo) values "
                       "('GJ000001', '2026-03-02', 'Entered in MYOB')"));
    // The highest journal id includes the row inserted above, so only the run's journals come
    // after it; purchases start from 0 when there are none.
    const QString journalsBefore =
        folder.company()
            .sql(QStringLiteral("select max(GeneralJournalID) from GeneralJournals"))
            .first();
    const QString purchasesBefore = folder.company()
                                        .sql(QStringLiteral("select coalesce(max(PurchaseID), 0) "
                                                            "from Purchases"))
                                        .first();
    const DemoFolder::Outcome outcome = folder.run();
    const PostingReport& report = outcome.report;

    const QStringList inCompany =
        companyEntriesAfter(folder.company(), journalsBefore, purchasesBefore);
    // More than three entries, at least one of them a purchase, so both listings are exercised.
    ASSERT_GT(inCompany.size(), 3);
    ASSERT_TRUE(inCompany.join(QString()).contains(QStringLiteral("Purchase|")));
    EXPECT_EQ(reportedEntries(report), inCompany);

    // The page: the section, the date range in the head, MYOB's numbers.
    const QString html = QString::fromUtf8(test::readBytes(outcome.path));
    EXPECT_TRUE(html.contains(QStringLiteral("Entries posted")));
    const auto [first, last] = report.dateRange();
    ASSERT_TRUE(first.isValid());
    EXPECT_TRUE(
        html.contains(DateText().render(first) + QStringLiteral(" to ") + DateText().render(last)));
    // A journal number as MYOB assigns it, beginning GJ00000, must follow a tag.
    EXPECT_TRUE(html.contains(QStringLiteral(">GJ00000")));

    // A long run lists its first entries only, and says so.
    PostingReport longRun = report;
    // A copy limited to two listed entries tests the shortening without another run.
    longRun.entriesListed = 2;
    const QString shortened = postingReportHtml(longRun);
    EXPECT_EQ(shortened.count(QStringLiteral("<p class=\"entry\">")), 2);
    EXPECT_TRUE(shortened.contains(
        QStringLiteral("The first 2 of %1 entries are listed here").arg(inCompany.size())));

    // The figures beside the report: a line per entry line, the account table first.
    const QByteArray csvBytes = test::readBytes(ReportArchive::csvBeside(outcome.path));
    ASSERT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF")); // so that a spreadsheet reads UTF-8
    // The first three bytes are the mark checked above, so the parsing starts after them.
    const QString csv = QString::fromUtf8(csvBytes.mid(3));
    qsizetype entryLines = 0;
    for (const PostedEntry& entry : report.run.tally.entries()) {
        // A purchase shows the credit of its total to the creditors account besides.
        entryLines += entry.lines.size() + (entry.kind == PostedEntry::Kind::Purchase ? 1 : 0);
    }
    // Lines end in CR LF, and empty lines are dropped so that blank separators are not counted.
    const QStringList csvLines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const qsizetype entriesAt = csvLines.indexOf(QStringLiteral("Entries posted"));
    ASSERT_GT(entriesAt, 2);
    // Every line from two past the "Entries posted" heading onward is one entry line; 10 journal
    // lines plus 2 purchases of 3 lines each gives 10 + 2×(3+1) = 18.
    EXPECT_EQ(csvLines.size() - entriesAt - 2, entryLines);
    // The line after the first is the account table's column heads.
    EXPECT_EQ(csvLines.at(1), QStringLiteral("Account,Name,Debit,Credit,Net"));
}
