// The posting report and the preview, on demo link folders: real runs in this process (staging
// database, stand-in driver, sandbox company file), their reports compared with what the
// company file holds afterwards.

#include "app/PostingReport.h"
#include "app/BackgroundLog.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/ReportArchive.h"
#include "app/RunModes.h"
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
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// Tests the posting report and its preview against a sandbox company file. DemoFolder runs a
// LinkSession and a PostingRun in this process over a demo folder. Each report's tallies (debit
// and credit per account, purchase ex-tax, tax and inc-tax per account plus freight, per-module
// counts, refusals) are compared with sums queried from the company file. Amounts are turned into
// integer cents with llround, e.g. 0.1 + 0.2 gives 30, so report sums and SQL sums compare
// exactly. Further tests cover reposting the same transactions, the report archive's naming and
// 200-file cap, and a preview that changes nothing yet predicts the real run.
qint64 cents(double amount) {
    return std::llround(amount * 100.0);
}

// Debit and credit cents by account number (digits only, as the journal lines carry it).
using AccountCents = QMap<QString, std::pair<qint64, qint64>>;

// Copies each tally account's debit and credit into cents, keyed as the tally keys them.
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

// "Freight" is inserted after the accounts, so it would replace an account key of the same text.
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

// Keeps only the digits, e.g. "1-1100" becomes "11100", so company account numbers line up with
// the tally's keys.
QString digits(QString text) {
    text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return text;
}

class DemoFolder : public test::DemoLinkFolder {
public:
    DemoFolder() {
        useInThisProcess();
        test::ensureCoreApplication();
    }

    const test::SandboxCompany& company() const { return company_; }

    // The run's report and the path of the report file it wrote, which is empty when none was
    // written.
    struct Outcome {
        PostingReport report;
        QString path;
    };
    // The program opened and closed: what its first start takes over is taken.
    void open() const {
        test::RecordingUserInterface ui;
        BackgroundLog log;
        LinkSession session(RunModes::FromArguments({QStringLiteral("tervanomyob")}), dir(), ui,
                            log);
        session.FormShow();
        session.myob().connection().Close();
    }

    // One run (or preview) as the window starts it.
    Outcome run(bool preview = false) const {
        test::RecordingUserInterface ui;
        BackgroundLog log;
        LinkSession session(RunModes::FromArguments({QStringLiteral("tervanomyob")}), dir(), ui,
                            log);
        PostingRun run(session);
        session.FormShow();
        if (preview) {
            run.Preview();
        } else {
            run.Post();
        }
        session.myob().connection().Close();
        return {run.lastReport(), run.lastReportPath()};
    }

    // What the company file's journal lines hold per account.
    AccountCents companyCents() const {
        AccountCents result;
        for (const QString& row : company_.sql(QStringLiteral(
                 "select a.AccountNumber, "
                 "sum(case when l.IsDebit = 'Y' then l.TaxInclusiveAmount else 0 end), "
                 "sum(case when l.IsDebit = 'N' then l.TaxInclusiveAmount else 0 end) "
                 "from GeneralJournalLines l join Accounts a on a.AccountID = l.AccountID "
                 "group by a.AccountNumber"))) {
            const QStringList f = row.split(QLatin1Char('|'));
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
        QDirIterator it(file(sub), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << path + QLatin1Char(' ') +
                         QString::fromLatin1(QCryptographicHash::hash(test::readBytes(path),
                                                                      QCryptographicHash::Sha1)
                                                 .toHex());
        }
        files.sort();
        return files;
    }

private:
    // Built over the folder's demo.myo; the base class, and so file(), is ready before this member
    // is initialised.
    test::SandboxCompany company_{
        test::SandboxCompany::ExistingFile{file(QStringLiteral("demo.myo"))}};
};

// The message carried by the refusal of the sales line whose account is unmapped.
const QString kUnmapped = QStringLiteral("Null value in parameter: AccountNumber");

// Only a refusal of that batch with that exact message that also carries a key and a date counts.
bool refusedWith(const PostingReport& report, const QString& batch, const QString& message) {
    for (const RefusedTransaction& refused : report.run.tally.refused()) {
        if (refused.batchNumber == batch && refused.message == message && !refused.key.isEmpty() &&
            !refused.date.isEmpty()) {
            return true;
        }
    }
    return false;
}

// count names one ModuleTally field, e.g. &ModuleTally::posted, which is summed over every module.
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

    // Of the three batches, only 102 is marked failed.
    ASSERT_EQ(report.run.batches.size(), 3);
    for (const BatchResult& batch : report.run.batches) {
        EXPECT_EQ(batch.batchFailed, batch.number == QStringLiteral("102"))
            << batch.number.toStdString();
    }
    EXPECT_TRUE(refusedWith(report, QStringLiteral("102"), kUnmapped));
    EXPECT_GT(sum(report, &ModuleTally::posted), 0);

    const AccountCents inCompany = folder.companyCents();
    ASSERT_FALSE(inCompany.isEmpty());
    EXPECT_EQ(reportCents(report), inCompany);
    EXPECT_TRUE(report.Balanced());
    EXPECT_EQ(cents(report.Totals().debit), cents(report.Totals().credit));
    EXPECT_GT(cents(report.Totals().debit), 0);

    // The purchases, by the accounts of their lines, and their freight.
    const PurchaseCents purchasesInCompany = folder.companyPurchaseCents();
    // More than one key means at least one account besides "Freight".
    ASSERT_GT(purchasesInCompany.size(), 1);
    EXPECT_GT(purchasesInCompany.value(QStringLiteral("Freight")).at(0), 0);
    EXPECT_EQ(purchaseCents(report), purchasesInCompany);

    // The file: in Reports, self-contained, with the refusal and the escaped name.
    ASSERT_FALSE(outcome.path.isEmpty());
    EXPECT_EQ(QFileInfo(outcome.path).absolutePath(),
              QDir(folder.file(QStringLiteral("Reports"))).absolutePath());
    const QString html = QString::fromUtf8(test::readBytes(outcome.path));
    EXPECT_TRUE(html.contains(kUnmapped));
    EXPECT_TRUE(html.contains(QStringLiteral("Purchase lines by MYOB account")));
    // The name appears only in escaped form, and the file loads nothing from elsewhere.
    EXPECT_TRUE(html.contains(QStringLiteral("Sales &lt;Retail&gt; &amp; O&#39;Brien")));
    EXPECT_FALSE(html.contains(QStringLiteral("<Retail>")));
    for (const char* outside : {"<script", "src=", "href=", "@import", "url("}) {
        EXPECT_FALSE(html.contains(QLatin1String(outside), Qt::CaseInsensitive)) << outside;
    }
}

TEST(PostingReport, ARunOverTransactionsMYOBHoldsReportsThemAllAsAlreadyThereWithZeroTotals) {
    DemoFolder folder;
    const PostingReport first = folder.run().report;
    // Posts counted by modules whose names contain "Supplier" but not "Invoice" are card updates.
    // They are left out of the already-there count below.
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
    // Every transaction the first run posted, less the card postings, is now reported as already
    // there.
    EXPECT_EQ(sum(again, &ModuleTally::alreadyInMYOB),
              sum(first, &ModuleTally::posted) - cardsPosted);
    EXPECT_TRUE(again.run.tally.accounts().isEmpty());
    EXPECT_TRUE(again.run.tally.purchaseAccounts().isEmpty());
    EXPECT_EQ(cents(again.run.tally.purchaseFreight().incTax), 0);
    EXPECT_EQ(cents(again.Totals().debit), 0);
    EXPECT_EQ(cents(again.Totals().credit), 0);
    EXPECT_TRUE(refusedWith(again, QStringLiteral("202"), kUnmapped));
}

TEST(PostingReport, RunsInTheSameSecondGetReportsOfTheirOwnAndTheOldestGoBeyond200) {
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("Reports"));
    ReportArchive archive(folder);
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 15, 42));
    // 198 reports a day earlier, one second apart, then two written in the same second bring the
    // archive to 200.
    for (int i = 0; i < 198; ++i) {
        ASSERT_FALSE(
            archive.Write(QStringLiteral("old %1").arg(i), start.addDays(-1).addSecs(i)).isEmpty());
    }
    const QString first = archive.Write(QStringLiteral("first"), start);
    const QString second = archive.Write(QStringLiteral("second"), start);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(test::readBytes(first), QByteArray("first"));
    EXPECT_EQ(test::readBytes(second), QByteArray("second"));
    ASSERT_EQ(archive.Reports().size(), 200);
    // Reports() lists the oldest first; the third write drops it and appears last, while the
    // same-second "first" stays.
    const QString oldest = archive.Reports().first();

    const QString third = archive.Write(QStringLiteral("third"), start);
    const QStringList reports = archive.Reports();
    EXPECT_EQ(reports.size(), 200);
    EXPECT_FALSE(reports.contains(oldest));
    EXPECT_EQ(reports.last(), QFileInfo(third).fileName());
    EXPECT_TRUE(reports.contains(QFileInfo(first).fileName()));
}

TEST(PostingReport, APreviewChangesNothingListsTheRefusalsAndPredictsTheRun) {
    DemoFolder folder;
    // Snapshots are taken after open(), so they compare only what the preview itself might change.
    folder.open(); // takes the ERP's lookup files over from the pending folder
    const QByteArray companyBefore = test::readBytes(folder.file(QStringLiteral("demo.myo")));
    const QStringList pendingBefore = folder.snapshot(QStringLiteral("pending"));
    const QStringList processedBefore = folder.snapshot(QStringLiteral("processed"));
    ASSERT_FALSE(pendingBefore.isEmpty());

    const DemoFolder::Outcome preview = folder.run(true);
    EXPECT_TRUE(preview.report.preview);
    EXPECT_TRUE(preview.path.isEmpty());
    // The Reports folder is either absent or empty after a preview.
    EXPECT_FALSE(QDir(folder.file(QStringLiteral("Reports"))).exists() &&
                 !QDir(folder.file(QStringLiteral("Reports"))).isEmpty());
    EXPECT_EQ(test::readBytes(folder.file(QStringLiteral("demo.myo"))), companyBefore);
    EXPECT_EQ(folder.snapshot(QStringLiteral("pending")), pendingBefore);
    EXPECT_EQ(folder.snapshot(QStringLiteral("processed")), processedBefore);
    EXPECT_TRUE(refusedWith(preview.report, QStringLiteral("102"), kUnmapped));
    EXPECT_TRUE(PostingReportHtml(preview.report).contains(QStringLiteral("Preview")));

    const DemoFolder::Outcome real = folder.run();
    EXPECT_FALSE(reportCents(real.report).isEmpty());
    EXPECT_EQ(reportCents(preview.report), reportCents(real.report));
    EXPECT_EQ(purchaseCents(preview.report), purchaseCents(real.report));
    EXPECT_EQ(purchaseCents(real.report), folder.companyPurchaseCents());
    ASSERT_EQ(preview.report.run.tally.modules().size(), real.report.run.tally.modules().size());
    // Modules are compared by position, so the preview and the real run must list them in the same
    // order.
    for (qsizetype i = 0; i < real.report.run.tally.modules().size(); ++i) {
        const ModuleTally& would = preview.report.run.tally.modules().at(i);
        const ModuleTally& did = real.report.run.tally.modules().at(i);
        EXPECT_EQ(would.posted, did.posted) << did.module.toStdString();
        EXPECT_EQ(would.refused, did.refused) << did.module.toStdString();
        EXPECT_EQ(would.alreadyInMYOB, did.alreadyInMYOB) << did.module.toStdString();
    }
}
