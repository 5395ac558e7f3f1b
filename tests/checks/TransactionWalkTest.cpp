// The walk over a module's transactions read through a module session (ordered selects over
// ranges of keys, read once) against the same walk without one (a select per transaction):
// the same record-id sums and the same lines in the same order, for keys that the database
// compares in ways of its own.

#include "checks/TransactionWalk.h"
#include "checks/AlreadyPosted.h"
#include "checks/SupplierIndexes.h"
#include "journal/JournalComposer.h"
#include "journal/ModuleSums.h"
#include "journal/TransactionKeys.h"
#include "mapping/CodeMapping.h"
#include "myob/MYOBQuery.h"

#include "ChecksFixture.h"

#include <algorithm>

using namespace tervano;
using namespace tervano::test;

namespace {

const QString kSalesInvoices = QStringLiteral("FINANCIALSALESINVOICES");

QString s(const char* text) {
    return QString::fromUtf8(text);
}

QString recordText(const QSqlRecord& record) {
    QStringList fields;
    for (int i = 0; i < record.count(); ++i) {
        const QVariant value = record.value(i);
        fields.append(record.fieldName(i) + QLatin1Char('=') +
                      (value.isNull() ? s("<null>") : value.toString()));
    }
    return fields.join(QLatin1Char(';'));
}

class TransactionWalkTest : public ChecksTest {
protected:
    DateText dates_{QLocale(QLocale::English, QLocale::Australia)};
    SupplierIndexes suppliers_;
    CodeMapping mappings_{folder_.path()};
    int nextId_ = 1;

    TransactionWalkTest() {
        mappings_.accounts().open();
        mappings_.taxCodes().open();
    }

    void line(const QVariant& key, const QDate& date, const char* customer, const char* tax,
              const QVariant& debitCentre, const QVariant& creditCentre, double income) {
        stage(kSalesInvoices, {{s("SYSUNIQUEID"), nextId_++},
                               {s("INVOICENUMBER"), key},
                               {s("INVOICECUSTOMER"), s(customer)},
                               {s("TAXCODE"), s(tax)},
                               {s("TRANSACTIONDATE"), date},
                               {s("DEBITCOSTCENTRECODE"), debitCentre},
                               {s("CREDITCOSTCENTRECODE"), creditCentre},
                               {s("FINANCIALINCOME"), income},
                               {s("FINANCIALTAX"), income / 10},
                               {s("TRANSACTIONSTATUS"), s("Ready to Send")}});
    }

    // What the walk gives for one transaction: its record-id sums and both sides' lines.
    static QStringList walked(TransactionWalk& walk, JournalComposer& composer,
                              const QString& item) {
        const SummedTransaction transaction = walk.open(kSalesInvoices, item);
        QStringList text{item, composer.recordIdSums().current.toString(),
                         composer.recordIdSums().older.toString()};
        for (const JournalSide side : {JournalSide::Debit, JournalSide::Credit}) {
            text.append(side == JournalSide::Debit ? s("debit:") : s("credit:"));
            for (const QSqlRecord& row : walk.sideRows(kSalesInvoices, side, transaction)) {
                text.append(recordText(row));
            }
        }
        return text;
    }
};

TEST_F(TransactionWalkTest, SessionGivesWhatPerTransactionSelectsGive) {
    const QDate march10(2026, 3, 10);
    const QDate march11(2026, 3, 11);
    const QString debtors = s("1200");
    const QString sales = s("4100");
    // One transaction summed over several groups, on two dates.
    line(s("A"), march10, "Harbour Foods", "GST", debtors, sales, 100);
    line(s("A"), march10, "Harbour Foods", "GST", debtors, sales, 50);
    line(s("A"), march10, "Harbour Foods", "FRE", debtors, sales, 20);
    line(s("A"), march10, "Harbour Foods", "GST", s("1210"), s("4200"), 7);
    line(s("A"), march11, "Harbour Foods", "GST", debtors, sales, 30);
    // Keys the database compares as "A", or not: a trailing blank counts for nothing, a
    // leading blank and letter case do.
    line(s("A "), march10, "Bay Traders", "GST", debtors, sales, 11);
    line(s(" A"), march10, "Harbour Foods", "GST", debtors, sales, 13);
    line(s("a"), march10, "Harbour Foods", "GST", debtors, sales, 17);
    // Null cost centres, a date before the cutover, keys without a transaction.
    line(s("B"), march10, "Harbour Foods", "GST", QVariant(), sales, 19);
    line(s("B"), march10, "Harbour Foods", "GST", debtors, QVariant(), 23);
    line(s("C"), QDate(2026, 2, 1), "Harbour Foods", "GST", debtors, sales, 29);
    line(s("C"), march10, "Harbour Foods", "GST", debtors, sales, 31);
    line(QVariant(), march10, "Harbour Foods", "GST", debtors, sales, 37);
    line(s(""), march10, "Harbour Foods", "GST", debtors, sales, 41);
    // Enough keys for several ranges of two.
    for (int key = 1; key <= 7; ++key) {
        line(QStringLiteral("K%1").arg(key), march10, "Harbour Foods", "GST", debtors, sales, key);
        line(QStringLiteral("K%1").arg(key), march11, "Harbour Foods", "GST", debtors, sales,
             key * 2);
    }

    company_.connect();
    MYOBQuery importQuery(company_.connection, s("qryMYOBImport_"));
    AlreadyPostedDetection posted(staging_, company_.connection, dates_, QDate(2026, 3, 1),
                                  suppliers_);
    JournalComposer composer(
        staging_, importQuery, MappingResolver(mappings_.accounts(), mappings_.taxCodes(), false),
        0, RecordTags::Written,
        [&posted](const QString& name) { return posted.getSupplierCardId(name); }, dates_);
    TransactionWalk walk(composer, posted);

    const QStringList items = walk.transactions(kSalesInvoices);
    ASSERT_GE(items.size(), 20);
    // The list is read with the key and date columns alone: the very items, in the very
    // order, that the rows of the whole debit sums give.
    QStringList fromSums;
    QSqlQuery sums = staging_.select(sums::transactionListStatement(kSalesInvoices).text());
    while (sums.next()) {
        addTransactionItem(fromSums, transactionItemForRow(*findModule(kSalesInvoices),
                                                           sums.value(s("INVOICENUMBER")),
                                                           sums.value(s("TRANSACTIONDATE")),
                                                           QDate::currentDate(), dates_));
    }
    EXPECT_EQ(getTransactionKeys(staging_, kSalesInvoices, dates_), fromSums);
    QList<QStringList> expected;
    for (const QString& item : items) {
        expected.append(walked(walk, composer, item));
    }
    // "A" on 10 March: the groups of "A" and of "A " (a trailing blank counts for nothing),
    // not that of " A"; the record-id sums of its first group and of the key's first group.
    const qsizetype a = items.indexOf(s("A,10/3/2026"));
    ASSERT_GE(a, 0);
    const QStringList& aLines = expected.at(a);
    const qsizetype credit = aLines.indexOf(s("credit:"));
    EXPECT_EQ(credit - aLines.indexOf(s("debit:")) - 1, 4);
    EXPECT_TRUE(aLines.filter(s("Bay Traders")).size() == 2);
    EXPECT_TRUE(aLines.filter(s("FINANCIALINCOME=13;")).isEmpty());
    EXPECT_EQ(aLines.at(1), s("6")); // the row of "A " sorts first
    EXPECT_EQ(aLines.at(2), s("6"));
    // Before the cutover: no lines, but still the record-id sums.
    const QStringList& beforeCutover = expected.at(items.indexOf(s("C,1/2/2026")));
    EXPECT_EQ(beforeCutover.mid(3), (QStringList{s("debit:"), s("credit:")}));

    // In list order, each transaction asked for twice as a retry does; then in reverse order,
    // where the stream cannot give the rows and the transaction's own selects are read.
    for (const qsizetype keysPerRange : {qsizetype{2}, qsizetype{2000}}) {
        const TransactionWalk::ModuleSession session(walk, keysPerRange);
        const QStringList listed = walk.transactions(kSalesInvoices);
        ASSERT_EQ(listed, items);
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_EQ(walked(walk, composer, items.at(i)), expected.at(i)) << keysPerRange;
            EXPECT_EQ(walked(walk, composer, items.at(i)), expected.at(i)) << keysPerRange;
        }
    }
    {
        const TransactionWalk::ModuleSession session(walk, 2);
        walk.transactions(kSalesInvoices);
        for (qsizetype i = items.size() - 1; i >= 0; --i) {
            EXPECT_EQ(walked(walk, composer, items.at(i)), expected.at(i));
        }
    }
    // Reading ahead of the transaction in hand, as posting does before a commit: the keys
    // read ahead are kept for their turn, and the transaction in hand stays opened as it was.
    const TransactionWalk::ModuleSession session(walk, 2, 4);
    walk.transactions(kSalesInvoices);
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_EQ(walked(walk, composer, items.at(i)), expected.at(i));
        for (qsizetype ahead = i + 1; ahead < std::min(items.size(), i + 4); ++ahead) {
            EXPECT_FALSE(walk.foundInMYOB(kSalesInvoices, items.at(ahead)));
        }
        EXPECT_EQ(composer.recordIdSums().current.toString(), expected.at(i).at(1));
        EXPECT_EQ(composer.recordIdSums().older.toString(), expected.at(i).at(2));
    }
}

} // namespace
