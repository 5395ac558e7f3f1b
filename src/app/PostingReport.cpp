/*
 * Turns a PostingReport into a printable HTML page and a CSV file. The HTML covers the run's
 * facts, its batches, counts per module, journal lines totalled by MYOB account, the balance
 * check, purchase lines, refused transactions, changed texts, messages and, last, each entry's
 * lines. bookedAccounts feeds the account table, the balance check and the CSV account section
 * alike, and shownLines feeds both entry listings, so the HTML and the CSV agree. Amounts are
 * brought to whole cents with centsOf before they are shown or compared. Entry numbers come from
 * entryNumbers by a kind, date and memo key, falling back to the entry's own number.
 */
#include "app/PostingReport.h"

#include "common/CsvText.h"
#include "common/DateText.h"
#include "common/MYOBText.h"
#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "intake/BatchDisposition.h"

#include <QStringBuilder>
#include <algorithm>
#include <array>

namespace tervano {

namespace {

// Two decimals in the locale's currency form.
QString moneyText(const QLocale& locale, double amount) {
    // Going through whole cents and back makes the text show exactly the amount that the cent
    // comparisons elsewhere use.
    return locale.toCurrencyString(static_cast<double>(centsOf(amount)) / 100.0,
                                   locale.currencySymbol(), 2);
}

QString escaped(const QString& text) {
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped leaves the apostrophe, which an attribute in apostrophes would end.
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

// A table cell; numeric ones right-aligned.
QString cell(const QString& text, bool number = false) {
    // Every cell's text is escaped, so data from batches and MYOB cannot add markup.
    return (number ? QStringLiteral("<td class=\"num\">") : QStringLiteral("<td>")) %
           escaped(text) % QStringLiteral("</td>");
}

QString headerRow(const QStringList& captions, int firstNumeric) {
    QString row = QStringLiteral("<tr>");
    for (qsizetype i = 0; i < captions.size(); ++i) {
        // A firstNumeric of -1 right-aligns no caption; a value of 2 right-aligns the third
        // caption and every one after it.
        row += (firstNumeric >= 0 && i >= firstNumeric ? QStringLiteral("<th class=\"num\">")
                                                       : QStringLiteral("<th>")) %
               escaped(captions.at(i)) % QStringLiteral("</th>");
    }
    return row + QStringLiteral("</tr>\n");
}

QString fieldRow(const QString& name, const QString& value) {
    return QStringLiteral("<tr><th>") % escaped(name) % QStringLiteral("</th>") % cell(value) %
           QStringLiteral("</tr>\n");
}

QString batchStatus(const BatchResult& batch, bool preview) {
    // Only reconciled batches in a preview get "Would fail" or "Would succeed"; every other case
    // uses batchFateText.
    if (preview && batch.fate == BatchResult::Fate::Reconciled) {
        return batch.batchFailed ? QStringLiteral("Would fail") : QStringLiteral("Would succeed");
    }
    return batchFateText(batch);
}

// The batch numbers of the run, in its order: what a bookkeeper files the report by.
QString batchNumbers(const RunReport& run) {
    QStringList numbers;
    for (const BatchResult& batch : run.batches) {
        // Empty numbers and repeats are dropped and the order of first appearance is kept.
        // Example: batches 7, 8 and 7 give "7, 8".
        if (!batch.number.isEmpty() && !numbers.contains(batch.number)) {
            numbers.append(batch.number);
        }
    }
    return numbers.isEmpty() ? QStringLiteral("none") : numbers.join(QStringLiteral(", "));
}

QString endingText(const RunReport& run) {
    QString text;
    switch (run.ending) {
    case RunReport::Ending::Completed:
        text = QStringLiteral("Completed");
        break;
    case RunReport::Ending::NotStarted:
        text = QStringLiteral("Could not start");
        break;
    case RunReport::Ending::Refused:
        text = QStringLiteral("Refused: another run holds the link folder");
        break;
    case RunReport::Ending::Stopped:
        text = QStringLiteral("Stopped on request");
        break;
    // Both endings give the same text; the run's error, when there is one, follows below.
    case RunReport::Ending::EndedByError:
    case RunReport::Ending::Escaped:
        text = QStringLiteral("Ended by an error");
        break;
    }
    // An error is appended whatever the ending, flattened to one line.
    if (!run.error.isEmpty()) {
        text += QStringLiteral(": ") + oneLine(run.error);
    }
    return text;
}

// The print rules keep table rows and headings together on a page, and the entries heading starts
// a new page.
const char* const kStyle = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10pt; color: #111; margin: 16px; }
h1 { font-size: 16pt; margin: 0 0 4px 0; }
h2 { font-size: 12pt; margin: 18px 0 6px 0; border-bottom: 1px solid #999; }
p.preview { background: #fff3c4; border: 1px solid #d9b500; padding: 6px; font-weight: bold; }
table { border-collapse: collapse; margin: 0 0 6px 0; }
th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: left; vertical-align: top; }
th { background: #eee; }
.num { text-align: right; white-space: nowrap; }
tr.total td { font-weight: bold; background: #f4f4f4; }
p.entry { font-weight: bold; background: #eef3fa; margin: 10px 0 2px 0; padding: 2px 4px; }
span.about { font-weight: normal; }
h2.entries { page-break-before: always; }
.ok { color: #176317; font-weight: bold; }
.bad { color: #a11; font-weight: bold; }
@page { size: A4; margin: 15mm; }
@media print {
  body { margin: 0; font-size: 9pt; }
  h2 { page-break-after: avoid; }
  tr { page-break-inside: avoid; }
}
)";

// The service purchases by the account of their lines, freight apart: what MYOB records of
// them, which is no journal and so outside the debits-equal-credits check.
QString purchaseTable(const PostingReport& report, const QLocale& locale) {
    const auto money = [&locale](double amount) { return moneyText(locale, amount); };
    QString html = report.preview
                       ? QStringLiteral("<h2><a name=\"purchases\"></a>Purchase lines "
                                        "by MYOB account (would be posted)</h2>\n")
                       : QStringLiteral("<h2><a name=\"purchases\"></a>Purchase lines "
                                        "by MYOB account (as MYOB accepted them)</h2>\n");
    const PurchaseTotals& freight = report.run.tally.purchaseFreight();
    // Freight counts when either its ex-tax or its inc-tax amount comes to at least a cent.
    const bool anyFreight = centsOf(freight.exTax) != 0 || centsOf(freight.incTax) != 0;
    if (report.run.tally.purchaseAccounts().isEmpty() && !anyFreight) {
        return html + QStringLiteral("<p>No purchase was posted.</p>\n");
    }
    html += QStringLiteral(
        "<p>Service purchases: each line debits its account with its amount ex tax. MYOB itself "
        "books the tax and the freight to its linked accounts and credits the total with tax to "
        "its linked creditors account. Purchases are no journal lines and are not part of the "
        "check above.</p>\n");
    html += QStringLiteral("<table>\n") +
            headerRow({QStringLiteral("Account"), QStringLiteral("Name"),
                       QStringLiteral("Amount ex tax"), QStringLiteral("Tax"),
                       QStringLiteral("Amount inc tax")},
                      2);
    // The row lambda adds each row into sum as it builds it, so the total row covers exactly the
    // rows shown, freight included.
    PurchaseTotals sum;
    const auto row = [&](const QString& account, const QString& name,
                         const PurchaseTotals& t) -> QString {
        sum.exTax += t.exTax;
        sum.tax += t.tax;
        sum.incTax += t.incTax;
        return QStringLiteral("<tr>") % cell(account) % cell(name) % cell(money(t.exTax), true) %
               cell(money(t.tax), true) % cell(money(t.incTax), true) % QStringLiteral("</tr>\n");
    };
    const QMap<QString, PurchaseTotals>& accounts = report.run.tally.purchaseAccounts();
    // QMap iterates in key order, so the accounts appear sorted by their stored key.
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it) {
        html += row(myobAccountText(it.key()), report.accountNames.value(it.key()), *it);
    }
    if (anyFreight) {
        html += row(QStringLiteral("Freight"), QStringLiteral("(MYOB's linked freight account)"),
                    freight);
    }
    html += QStringLiteral("<tr class=\"total\">") % cell(QStringLiteral("Total")) % cell({}) %
            cell(money(sum.exTax), true) % cell(money(sum.tax), true) %
            cell(money(sum.incTax), true) % QStringLiteral("</tr>\n");
    return html + QStringLiteral("</table>\n");
}

bool anyPostedEarlier(const PostingTally& tally) {
    return std::any_of(tally.modules().cbegin(), tally.modules().cend(),
                       [](const ModuleTally& module) { return module.postedEarlier > 0; });
}

// Each module's transactions by outcome. What an interrupted earlier run of a batch committed
// has a column of its own when there is any.
QString moduleTable(const PostingReport& report, const QLocale& locale) {
    // The extra column appears only when some module has postedEarlier above zero; the counts
    // lambda tests the same flag, so the cells line up with the captions.
    const bool earlier = anyPostedEarlier(report.run.tally);
    QStringList captions{QStringLiteral("Batch"), QStringLiteral("Module"),
                         report.preview ? QStringLiteral("Would be posted")
                                        : QStringLiteral("Posted")};
    if (earlier) {
        captions << QStringLiteral("Posted by the interrupted run");
    }
    captions << QStringLiteral("Already in MYOB") << QStringLiteral("Refused")
             << QStringLiteral("Before the cutover");
    // From the third column on, the counts are right-aligned.
    QString html = QStringLiteral("<table>\n") + headerRow(captions, 2);
    const auto counts = [&](const ModuleTally& module) -> QString {
        QString cells = cell(locale.toString(module.posted), true);
        if (earlier) {
            cells += cell(locale.toString(module.postedEarlier), true);
        }
        return cells % cell(locale.toString(module.alreadyInMYOB), true) %
               cell(locale.toString(module.refused), true) %
               cell(locale.toString(module.beforeCutover), true);
    };
    ModuleTally sum;
    for (const ModuleTally& module : report.run.tally.modules()) {
        html += QStringLiteral("<tr>") % cell(module.batchNumber) % cell(module.module) %
                counts(module) % QStringLiteral("</tr>\n");
        sum.posted += module.posted;
        sum.postedEarlier += module.postedEarlier;
        sum.alreadyInMYOB += module.alreadyInMYOB;
        sum.refused += module.refused;
        sum.beforeCutover += module.beforeCutover;
    }
    html += QStringLiteral("<tr class=\"total\">") % cell(QStringLiteral("Total")) % cell({}) %
            counts(sum) % QStringLiteral("</tr>\n");
    return html + QStringLiteral("</table>\n");
}

// A line of an entry as the report shows it: the account in MYOB's form with its name.
struct ShownLine {
    QString account;
    QString name;
    EntryLine amounts;
};

// The entry's lines, and for a purchase the credit MYOB makes of its total to the linked
// creditors account, so that a purchase balances as a journal does.
QList<ShownLine> shownLines(const PostingReport& report, const PostedEntry& entry) {
    QList<ShownLine> shown;
    for (const EntryLine& line : entry.lines) {
        // A line without an account is shown as freight.
        if (line.account.isEmpty()) {
            shown.append({QStringLiteral("Freight"),
                          QStringLiteral("(MYOB's linked freight account)"), line});
        } else {
            shown.append(
                {myobAccountText(line.account), report.accountNames.value(line.account), line});
        }
    }
    // Example: a purchase whose lines debit 100.00 and 10.00 of freight gets a creditors line with
    // a credit of 110.00.
    if (entry.kind == PostedEntry::Kind::Purchase) {
        EntryLine creditors;
        creditors.credit = entry.totals().debit;
        shown.append({QStringLiteral("Creditors"),
                      QStringLiteral("(MYOB's linked creditors account)"), creditors});
    }
    return shown;
}

QString entryKindText(const PostedEntry& entry) {
    return entry.kind == PostedEntry::Kind::Purchase ? QStringLiteral("Purchase")
                                                     : QStringLiteral("Journal");
}

// Every entry MYOB holds from the run with its lines, after everything else so that the
// summaries stay on the first page; a long run lists its first entries only, and says so.
QString entriesSection(const PostingReport& report, const QLocale& locale) {
    const auto money = [&locale](double amount) { return moneyText(locale, amount); };
    const DateText dates;
    const QList<PostedEntry>& entries = report.run.tally.entries();
    QString html = report.preview ? QStringLiteral("<h2 class=\"entries\"><a name=\"entries\"></a>"
                                                   "Entries that would be posted</h2>\n")
                                  : QStringLiteral("<h2 class=\"entries\"><a name=\"entries\"></a>"
                                                   "Entries posted</h2>\n");
    if (entries.isEmpty()) {
        return html + QStringLiteral("<p>None.</p>\n");
    }
    // A negative entriesListed counts as 0, and the cap never exceeds the number of entries.
    // Example: 500 entries with 200 listed show the first 200 and the notice "The first 200 of
    // 500".
    const qsizetype listed = std::min<qsizetype>(entries.size(), std::max(0, report.entriesListed));
    html += QStringLiteral(
        "<p>In posting order. Amounts include tax; the tax column is the part of each line that "
        "MYOB books to the linked account of its tax code.</p>\n");
    if (listed < entries.size()) {
        html += QStringLiteral("<p class=\"bad\">The first %1 of %2 entries are listed here. "
                               "Save as CSV in the report viewer gives all of them.</p>\n")
                    .arg(locale.toString(listed), locale.toString(entries.size()));
    }
    // A small table per entry: the layout of one table grows faster than its rows, so one
    // table of every entry would keep the viewer busy for many seconds. The columns have
    // widths of their own, the same in every entry's table, under one row of captions.
    constexpr std::array<int, 6> kWidths{14, 34, 15, 15, 9, 13};
    // Only the first row of each table carries the widths, which is enough to fix its columns.
    const auto lineRow = [&kWidths](const QStringList& cells, bool sized) {
        QString row = QStringLiteral("<tr>");
        for (std::size_t c = 0; c < kWidths.size(); ++c) {
            // Columns 2, 3 and 5 (debit, credit and tax) are right-aligned.
            const bool number = c == 2 || c == 3 || c == 5;
            row += QStringLiteral("<td") % (number ? QStringLiteral(" class=\"num\"") : QString()) %
                   (sized ? QStringLiteral(" width=\"%1%\"").arg(kWidths.at(c)) : QString()) %
                   QLatin1Char('>') % escaped(cells.at(static_cast<qsizetype>(c))) %
                   QStringLiteral("</td>");
        }
        return row + QStringLiteral("</tr>\n");
    };
    // A table that holds only the captions, with the same widths, heads all the small entry tables
    // below it.
    html += QStringLiteral(
        "<table width=\"100%\">\n<tr><th width=\"14%\">Account</th><th width=\"34%\">Name</th>"
        "<th class=\"num\" width=\"15%\">Debit</th><th class=\"num\" width=\"15%\">Credit</th>"
        "<th width=\"9%\">Tax code</th><th class=\"num\" width=\"13%\">Tax</th></tr>\n"
        "</table>\n");
    for (qsizetype i = 0; i < listed; ++i) {
        const PostedEntry& entry = entries.at(i);
        QString about = entryKindText(entry) % QStringLiteral(", batch ") % entry.batchNumber %
                        QStringLiteral(", ") % entry.module;
        if (entry.byInterruptedRun) {
            about += QStringLiteral(", committed by the interrupted run");
        }
        // A journal a preview would send has no number yet: MYOB gives it one.
        const QString number = report.entryNumber(entry);
        html += QStringLiteral("<p class=\"entry\">") %
                (number.isEmpty() ? QString() : escaped(number) + QStringLiteral(" &#183; ")) %
                escaped(dates.render(entry.date)) % QStringLiteral(" &#183; ") %
                escaped(entry.memo) % QStringLiteral(" <span class=\"about\">(") % escaped(about) %
                QStringLiteral(")</span></p>\n<table width=\"100%\">\n");
        bool first = true;
        AccountTotals totals;
        for (const ShownLine& shown : shownLines(report, entry)) {
            const EntryLine& line = shown.amounts;
            // Zero amounts are left blank rather than shown as 0.00; the tax code is shown as
            // given.
            html += lineRow({shown.account, shown.name,
                             line.debit != 0.0 ? money(line.debit) : QString(),
                             line.credit != 0.0 ? money(line.credit) : QString(), line.taxCode,
                             line.tax != 0.0 ? money(line.tax) : QString()},
                            first);
            first = false;
            // The totals cover the shown lines, the creditors credit included, so a purchase shows
            // equal debit and credit totals.
            totals.debit += line.debit;
            totals.credit += line.credit;
        }
        html += QStringLiteral("<tr class=\"total\">") % cell(QStringLiteral("Total")) % cell({}) %
                cell(money(totals.debit), true) % cell(money(totals.credit), true) %
                QStringLiteral("<td></td><td></td></tr>\n</table>\n");
    }
    return html;
}

// An amount for a spreadsheet: two decimals after a full stop, whatever the locale.
QString csvAmount(double amount) {
    // Example: 1234.5 gives "1234.50", with no grouping or currency sign in any locale.
    return QString::number(static_cast<double>(centsOf(amount)) / 100.0, 'f', 2);
}

} // namespace

// The key is P| or J|, the ISO date, a bar and the trimmed memo, so memos that differ only in
// surrounding spaces share one number.
QString entryNumberKey(PostedEntry::Kind kind, const QDate& date, const QString& memo) {
    return (kind == PostedEntry::Kind::Purchase ? QStringLiteral("P|") : QStringLiteral("J|")) %
           date.toString(Qt::ISODate) % QLatin1Char('|') % memo.trimmed();
}

// Entries with invalid dates are skipped; when none is valid both dates stay invalid, which the
// HTML shows as "(none posted)".
std::pair<QDate, QDate> PostingReport::dateRange() const {
    QDate first;
    QDate last;
    for (const PostedEntry& entry : run.tally.entries()) {
        if (!entry.date.isValid()) {
            continue;
        }
        if (!first.isValid() || entry.date < first) {
            first = entry.date;
        }
        if (!last.isValid() || entry.date > last) {
            last = entry.date;
        }
    }
    return {first, last};
}

QString PostingReport::entryNumber(const PostedEntry& entry) const {
    // A missing or empty mapped number falls back to the number the entry itself carries.
    const QString number = entryNumbers.value(entryNumberKey(entry.kind, entry.date, entry.memo));
    return number.isEmpty() ? entry.number : number;
}

QString postingReportCsv(const PostingReport& report) {
    const DateText dates;
    QStringList lines;
    // The CSV holds two sections, the account totals and then every entry line, separated by an
    // empty line.
    lines << joinCsvLine({QStringLiteral("Journal lines by MYOB account")})
          << joinCsvLine({QStringLiteral("Account"), QStringLiteral("Name"),
                          QStringLiteral("Debit"), QStringLiteral("Credit"),
                          QStringLiteral("Net")});
    // The same bookedAccounts as the HTML table, so the CSV totals match the printed ones.
    const QMap<QString, AccountTotals> booked = report.bookedAccounts();
    for (auto it = booked.cbegin(); it != booked.cend(); ++it) {
        lines << joinCsvLine({myobAccountText(it.key()), report.accountNames.value(it.key()),
                              csvAmount(it->debit), csvAmount(it->credit),
                              csvAmount(it->debit - it->credit)});
    }
    const AccountTotals totals = report.accountTotals();
    lines << joinCsvLine({QStringLiteral("Total"), QString(), csvAmount(totals.debit),
                          csvAmount(totals.credit), csvAmount(totals.debit - totals.credit)})
          << QString()
          << joinCsvLine({report.preview ? QStringLiteral("Entries that would be posted")
                                         : QStringLiteral("Entries posted")})
          << joinCsvLine({QStringLiteral("Batch"), QStringLiteral("Module"), QStringLiteral("Kind"),
                          QStringLiteral("Entry"), QStringLiteral("Date"), QStringLiteral("Memo"),
                          QStringLiteral("Account"), QStringLiteral("Name"),
                          QStringLiteral("Debit"), QStringLiteral("Credit"),
                          QStringLiteral("Tax code"), QStringLiteral("Tax")});
    for (const PostedEntry& entry : report.run.tally.entries()) {
        const QStringList head{entry.batchNumber,        entry.module,
                               entryKindText(entry),     report.entryNumber(entry),
                               dates.render(entry.date), entry.memo};
        // One CSV line per shown line, each repeating the entry's batch, module, kind, number,
        // date and memo; all entries are written, unlike the capped HTML list.
        for (const ShownLine& shown : shownLines(report, entry)) {
            const EntryLine& line = shown.amounts;
            lines << joinCsvLine(head + QStringList{shown.account, shown.name,
                                                    csvAmount(line.debit), csvAmount(line.credit),
                                                    line.taxCode, csvAmount(line.tax)});
        }
    }
    // Lines end in CR LF, the last one included.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QMap<QString, AccountTotals> PostingReport::bookedAccounts() const {
    QMap<QString, AccountTotals> booked;
    const QMap<TaxBookingKey, TaxBooking>& bookings = run.tally.taxBookings();
    for (auto it = bookings.cbegin(); it != bookings.cend(); ++it) {
        // The ex-tax amounts go to the line's own account.
        AccountTotals& account = booked[it.key().account];
        account.debit += it->exTax.debit;
        account.credit += it->exTax.credit;
        // The tax code is looked up in upper case, and the paid flag chooses the paid or the
        // collected linked account. Example: the code "gst" with paid set uses taxAccounts' "GST"
        // entry's paid account.
        const LinkedAccounts linked = taxAccounts.value(it.key().taxCode.toUpper());
        const QString taxAccount = it.key().paid ? linked.paid : linked.collected;
        // When the code has no linked account for that side, its tax stays on the line's own
        // account.
        AccountTotals& tax = booked[taxAccount.isEmpty() ? it.key().account : taxAccount];
        tax.debit += it->tax.debit;
        tax.credit += it->tax.credit;
    }
    // An account whose lines come to nothing is no account of the run.
    for (auto it = booked.begin(); it != booked.end();) {
        // An account is dropped only when both its debit and its credit come to zero cents; one
        // with equal nonzero debit and credit stays.
        it = centsOf(it->debit) == 0 && centsOf(it->credit) == 0 ? booked.erase(it) : std::next(it);
    }
    return booked;
}

AccountTotals PostingReport::accountTotals() const {
    AccountTotals totals;
    // The sum runs over bookedAccounts, so the accounts dropped there add nothing.
    for (const AccountTotals& account : bookedAccounts()) {
        totals.debit += account.debit;
        totals.credit += account.credit;
    }
    return totals;
}

bool PostingReport::balanced() const {
    const AccountTotals totals = accountTotals();
    // Comparing whole cents keeps floating point residue below a cent from making the run look
    // unbalanced.
    return centsOf(totals.debit) == centsOf(totals.credit);
}

QString postingReportHtml(const PostingReport& report, const QLocale& locale) {
    const DateText dates;
    const auto money = [&locale](double amount) { return moneyText(locale, amount); };
    const QString title =
        report.preview ? QStringLiteral("Posting preview") : QStringLiteral("Posting report");
    const QString when = dates.renderDateTime(report.started);
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>") %
            escaped(title + QStringLiteral(" ") + when) % QStringLiteral("</title>\n<style>") %
            QString::fromLatin1(kStyle) % QStringLiteral("</style>\n</head><body>\n");
    html += QStringLiteral("<h1>") % escaped(title) % QStringLiteral("</h1>\n");
    if (report.preview) {
        html += QStringLiteral(
            "<p class=\"preview\">Preview: nothing was written to MYOB, no acknowledgement was "
            "written and no batch file was moved. The figures show what a run would post.</p>\n");
    }

    html += QStringLiteral("<h2>Run</h2>\n<table>\n");
    // An empty company name is shown as MYOB not having been reached.
    html += fieldRow(QStringLiteral("Company"), report.companyName.isEmpty()
                                                    ? QStringLiteral("(MYOB was not reached)")
                                                    : report.companyName);
    html += fieldRow(QStringLiteral("Batches"), batchNumbers(report.run));
    const auto [first, last] = report.dateRange();
    // A single date is shown when the first and last dates are equal; otherwise the range is
    // shown.
    html += fieldRow(report.preview ? QStringLiteral("Transactions would be dated")
                                    : QStringLiteral("Transactions dated"),
                     !first.isValid() ? QStringLiteral("(none posted)")
                     : first == last
                         ? dates.render(first)
                         : dates.render(first) + QStringLiteral(" to ") + dates.render(last));
    html += fieldRow(QStringLiteral("Started"), when);
    html += fieldRow(QStringLiteral("Ended"), dates.renderDateTime(report.ended));
    html += fieldRow(QStringLiteral("Result"), endingText(report.run));
    html += fieldRow(QStringLiteral("Mode"), report.mode);
    html += fieldRow(QStringLiteral("Company file"), report.companyFile);
    html += fieldRow(QStringLiteral("MYOB edition"), report.myobEdition);
    html +=
        fieldRow(QStringLiteral("MYOB driver"),
                 report.driverName + (report.driverVersion.isEmpty()
                                          ? QString()
                                          : QStringLiteral(", version ") + report.driverVersion));
    html += fieldRow(QStringLiteral("Program version"), report.programVersion);
    html += fieldRow(QStringLiteral("Link folder"), report.linkFolder);
    html +=
        fieldRow(QStringLiteral("Cutover date"),
                 report.cutover.isValid() ? dates.render(report.cutover) : QStringLiteral("none"));
    html += QStringLiteral("</table>\n");

    html += QStringLiteral("<h2>Batches</h2>\n");
    if (report.run.batches.isEmpty()) {
        // Without batches, the notice tells a run that could not start apart from one that found
        // nothing waiting.
        html += report.run.ending == RunReport::Ending::NotStarted
                    ? QStringLiteral("<p>No batch was taken up.</p>\n")
                    : QStringLiteral("<p>No batch file was waiting.</p>\n");
    } else {
        // A run that could not start still lists the batches it found, marked as staying pending.
        if (report.run.ending == RunReport::Ending::NotStarted) {
            html += QStringLiteral("<p>The run could not start. These batches were waiting and "
                                   "stay pending for the next run.</p>\n");
        }
        html += QStringLiteral("<table>\n") +
                headerRow({QStringLiteral("Batch"), QStringLiteral("File"),
                           report.preview ? QStringLiteral("Outcome") : QStringLiteral("Status"),
                           QStringLiteral("Acknowledgement")},
                          -1);
        for (const BatchResult& batch : report.run.batches) {
            html += QStringLiteral("<tr>") % cell(batch.number) % cell(batch.fileName) %
                    cell(batchStatus(batch, report.preview)) %
                    cell(batch.acknowledgement.isEmpty() ? QStringLiteral("none")
                                                         : batch.acknowledgement) %
                    QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n");
    }

    html += QStringLiteral("<h2>Transactions by module</h2>\n");
    if (report.run.tally.modules().isEmpty()) {
        html += QStringLiteral("<p>No module was posted.</p>\n");
    } else {
        html += moduleTable(report, locale);
    }

    html += report.preview ? QStringLiteral("<h2><a name=\"accounts\"></a>Journal lines by MYOB "
                                            "account (would be posted)</h2>\n")
                           : QStringLiteral("<h2><a name=\"accounts\"></a>Journal lines by MYOB "
                                            "account (as MYOB accepted them)</h2>\n");
    // Computed once here and used for both the emptiness test and the rows.
    const QMap<QString, AccountTotals> booked = report.bookedAccounts();
    if (booked.isEmpty()) {
        html += QStringLiteral("<p>No journal line was posted.</p>\n");
    } else {
        html += QStringLiteral(
            "<p>As MYOB books the lines: each line's amount ex tax to its account, its tax to "
            "the linked account of its tax code (tax collected for a journal reported as a "
            "sale, tax paid for one reported as a purchase).</p>\n");
        if (anyPostedEarlier(report.run.tally)) {
            html += QStringLiteral(
                "<p>The amounts include the lines that an interrupted earlier run of a batch "
                "committed, so that they tie to what the company file holds of the batch.</p>\n");
        }
        html +=
            QStringLiteral("<table>\n") +
            headerRow({QStringLiteral("Account"), QStringLiteral("Name"), QStringLiteral("Debit"),
                       QStringLiteral("Credit"), QStringLiteral("Net (debit - credit)")},
                      2);
        for (auto it = booked.cbegin(); it != booked.cend(); ++it) {
            html += QStringLiteral("<tr>") % cell(myobAccountText(it.key())) %
                    cell(report.accountNames.value(it.key())) % cell(money(it->debit), true) %
                    cell(money(it->credit), true) % cell(money(it->debit - it->credit), true) %
                    QStringLiteral("</tr>\n");
        }
        const AccountTotals totals = report.accountTotals();
        html += QStringLiteral("<tr class=\"total\">") % cell(QStringLiteral("Total")) % cell({}) %
                cell(money(totals.debit), true) % cell(money(totals.credit), true) %
                cell(money(totals.debit - totals.credit), true) % QStringLiteral("</tr>\n");
        html += QStringLiteral("</table>\n");
    }
    // The check is shown even with no journal lines; with nothing booked the totals are both zero
    // and it reports equal.
    html +=
        report.balanced()
            ? QStringLiteral("<p class=\"ok\">Check: the debits equal the credits.</p>\n")
            : QStringLiteral("<p class=\"bad\">Check: the debits do NOT equal the credits.</p>\n");

    // Purchases follow the check, because they are outside the debits-equal-credits comparison.
    html += purchaseTable(report, locale);

    html += report.preview
                ? QStringLiteral(
                      "<h2><a name=\"refused\"></a>Transactions that would be refused</h2>\n")
                : QStringLiteral("<h2><a name=\"refused\"></a>Refused transactions</h2>\n");
    if (report.run.tally.refused().isEmpty()) {
        html += QStringLiteral("<p>None.</p>\n");
    } else {
        html += QStringLiteral("<table>\n") +
                headerRow({QStringLiteral("Batch"), QStringLiteral("Module"), QStringLiteral("Key"),
                           QStringLiteral("Date"), QStringLiteral("Message")},
                          -1);
        for (const RefusedTransaction& refused : report.run.tally.refused()) {
            html += QStringLiteral("<tr>") % cell(refused.batchNumber) % cell(refused.module) %
                    cell(refused.key) % cell(refused.date) %
                    cell(withAdvice(refused.message, refused.advice)) % QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n");
    }

    // The section on changed texts appears only when some text was changed.
    if (!report.run.tally.textNotes().isEmpty()) {
        html += QStringLiteral("<h2>Texts changed so that MYOB holds them whole</h2>\n<table>\n") +
                headerRow({QStringLiteral("Batch"), QStringLiteral("Change")}, -1);
        for (const TextNote& note : report.run.tally.textNotes()) {
            html += QStringLiteral("<tr>") % cell(note.batchNumber) % cell(note.note) %
                    QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n");
    }

    if (!report.messages.isEmpty()) {
        html += QStringLiteral("<h2>Messages</h2>\n<ul>\n");
        for (const QString& message : report.messages) {
            html += QStringLiteral("<li>") % escaped(oneLine(message)) % QStringLiteral("</li>\n");
        }
        html += QStringLiteral("</ul>\n");
    }
    // The entries come last so that the summaries above keep to the first page.
    html += entriesSection(report, locale);
    html += QStringLiteral("</body></html>\n");
    return html;
}

} // namespace tervano
