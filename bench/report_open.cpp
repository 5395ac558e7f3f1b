// How long the posting report of a large run takes to make and to open in the program's report
// viewer: a run of N sales invoices (two journal lines each, the credit with GST) is tallied as
// the posting does, its page and CSV made, and the page opened in the report viewer (offscreen
// or on the display) until it is shown and until it is laid out whole. With --write FILE the
// page is also written there, for a browser to be timed on it (bench/report_open.sh).
//
//   bench_report_open [TRANSACTIONS] [--listed N] [--write FILE]

#include "QuietDialogs.h"
#include "app/PostingReport.h"
#include "app/window/ReportViewer.h"
#include "journal/ImportStatements.h"
#include "myob/MYOBConnection.h"
#include "myob/MYOBQuery.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextBrowser>
#include <cstdio>

using namespace tervano;

namespace {

// The tally of a run that posted the transactions, made through the calls the posting makes.
PostingReport largeRun(int transactions) {
    MYOBConnection unopened;
    MYOBQuery line(unopened, QStringLiteral("bench"));
    prepareGeneralJournalInsert(line, 0);
    PostingReport report;
    PostingTally& tally = report.run.tally;
    tally.beginModule(QStringLiteral("101"), QStringLiteral("FINANCIALSALESINVOICES"));
    const QDate first(2026, 3, 1);
    for (int i = 0; i < transactions; ++i) {
        const double exTax = 100.0 + (i % 977);
        const double tax = exTax / 10.0;
        const QString invoice = QStringLiteral("INV%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        const QDate date = first.addDays(i % 28);
        line.setParam(QStringLiteral("JournalDate"), date);
        line.setParam(QStringLiteral("Memo"),
                      QStringLiteral("Sales Invoices %1 Harbour Street Trading Pty Ltd Batch 101 "
                                     "TVN")
                          .arg(invoice));
        line.setParam(QStringLiteral("GSTReporting"), QStringLiteral("S"));
        const auto write = [&](const QString& account, bool debit, double ex, double inc,
                               const QString& code, double lineTax) {
            line.setParam(QStringLiteral("AccountNumber"), account);
            line.setParam(QStringLiteral("DebitExTaxAmount"), debit ? ex : 0.0);
            line.setParam(QStringLiteral("DebitIncTaxAmount"), debit ? inc : 0.0);
            line.setParam(QStringLiteral("CreditExTaxAmount"), debit ? 0.0 : ex);
            line.setParam(QStringLiteral("CreditIncTaxAmount"), debit ? 0.0 : inc);
            line.setParam(QStringLiteral("TaxCode"), code);
            line.setParam(QStringLiteral("TaxAmount"), lineTax);
            tally.lineWritten(line);
        };
        write(QStringLiteral("11300"), true, exTax + tax, exTax + tax, QString(), 0.0);
        write(QStringLiteral("41000"), false, exTax, exTax + tax, QStringLiteral("GST"), tax);
        tally.settle(invoice + QStringLiteral(",") + date.toString(QStringLiteral("dd/MM/yyyy")),
                     TransactionOutcome::Posted);
    }
    report.accountNames = {{QStringLiteral("11300"), QStringLiteral("Trade Debtors")},
                           {QStringLiteral("41000"), QStringLiteral("Sales")},
                           {QStringLiteral("21310"), QStringLiteral("GST Collected")}};
    report.taxAccounts = {{QStringLiteral("GST"), {QStringLiteral("21310"), QString()}}};
    report.companyName = QStringLiteral("Harbour Street Trading");
    report.started = QDateTime(first, QTime(18, 0));
    report.ended = report.started.addSecs(3600);
    report.run.ending = RunReport::Ending::Completed;
    return report;
}

double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int transactions = 50000;
    int listed = -1;
    QString writeTo;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--listed") && i + 1 < args.size()) {
            listed = args.at(++i).toInt();
        } else if (args.at(i) == QStringLiteral("--write") && i + 1 < args.size()) {
            writeTo = args.at(++i);
        } else {
            transactions = args.at(i).toInt();
        }
    }
    QElapsedTimer timer;
    timer.start();
    PostingReport report = largeRun(transactions);
    if (listed >= 0) {
        report.entriesListed = listed;
    }
    std::printf("transactions %d, entries listed %d\n", transactions,
                std::min(transactions, report.entriesListed));
    std::printf("tally made          %8.3f s\n", seconds(timer));

    timer.restart();
    const QString html = postingReportHtml(report);
    std::printf("page made           %8.3f s  %lld bytes\n", seconds(timer),
                static_cast<long long>(html.toUtf8().size()));
    timer.restart();
    const QString csv = postingReportCsv(report);
    std::printf("CSV made            %8.3f s  %lld bytes\n", seconds(timer),
                static_cast<long long>(csv.toUtf8().size()));
    if (!writeTo.isEmpty()) {
        QFile file(writeTo);
        if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(writeTo));
            return 1;
        }
    }

    bench::QuietDialogs dialogs;
    timer.restart();
    ReportViewer viewer(QStringLiteral("Posting report"), html, dialogs);
    viewer.show();
    QApplication::processEvents();
    std::printf("viewer shown        %8.3f s\n", seconds(timer));
    viewer.browser()->document()->documentLayout()->documentSize();
    std::printf("viewer laid out     %8.3f s  (%.0f px high)\n", seconds(timer),
                viewer.browser()->document()->size().height());
    return 0;
}
