// Status marks written into staging rows, on a real embedded staging database.

#include "staging/TransactionStatus.h"

#include "StagingTestSupport.h"
#include "common/LinkError.h"
#include "staging/StagingDatabase.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

using namespace tervano;
using namespace tervano::test;

namespace {

const QString kSalesInvoices = QStringLiteral("FINANCIALSALESINVOICES");
const QString kPurchaseInvoices = QStringLiteral("FINANCIALPURCHASEINVOICES");
const QString kSuppliers = QStringLiteral("FINANCIALSUPPLIERS");
// An arbitrary failure message. The cases expect any message other than the exact
// status::kRecordExistsInMYOB text to mark rows as Transaction Invalid.
const QString kDriverError = QStringLiteral("[MYOB ODBC] Account 1-1100 is a header account");

const QDate kMarch12(2026, 3, 12);
const QDate kMarch13(2026, 3, 13);

// Shorthand for building a QString from a Latin-1 literal.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

class TransactionStatusTest : public ::testing::Test {
protected:
    TempFolder folder_;
    StagingDatabase db_;
    // Dates are rendered and read in the English/Australia locale. key() builds key text with it
    // and each TransactionStatus receives it, so both sides agree on the date form.
    DateText dates_{QLocale(QLocale::English, QLocale::Australia)};

    void SetUp() override { resetDatabase(); }

    // A database holding the same rows for every case.
    void resetDatabase() {
        // Closing first frees the file so it can be removed. The copy in writeStagingDatabase
        // fails if the old file is still at path.
        db_.close();
        const QString path = folder_.file(StagingDatabase::kFileName);
        QFile::remove(path);
        writeStagingDatabase(path);
        db_.open(path);
        const auto sales = [&](int id, const QString& invoice, const QDate& date,
                               const QVariant& status, const QVariant& message) {
            insertRow(db_, kSalesInvoices,
                      {{QStringLiteral("SYSUNIQUEID"), id},
                       {QStringLiteral("INVOICENUMBER"), invoice},
                       {QStringLiteral("TRANSACTIONDATE"), date},
                       {QStringLiteral("TRANSACTIONSTATUS"), status},
                       {QStringLiteral("TRANSACTIONMESSAGE"), message}});
        };
        // Rows 1 and 2 share a key and a date, and row 3 has the same key on another date. Row 4's
        // key holds a comma, row 5 has already failed and row 6 has no status. Each case checks
        // which of these a single write touches.
        sales(1, text("INV1007"), kMarch12, status::kReadyToSend, QVariant());
        sales(2, text("INV1007"), kMarch12, status::kReadyToSend, QVariant());
        sales(3, text("INV1007"), kMarch13, status::kReadyToSend, QVariant());
        sales(4, text("INV,1008"), kMarch12, status::kReadyToSend, QVariant());
        sales(5, text("INV1009"), kMarch12, status::kTransactionInvalid, text("posting error"));
        sales(6, text("INV1009"), kMarch12, QVariant(), QVariant());
        const auto purchase = [&](int id, const QString& number, const QDate& date) {
            insertRow(db_, kPurchaseInvoices,
                      {{QStringLiteral("SYSUNIQUEID"), id},
                       {QStringLiteral("INVOICEBATCHNO"), number},
                       {QStringLiteral("TRANSACTIONDATE"), date},
                       {QStringLiteral("TRANSACTIONSTATUS"), status::kReadyToSend}});
        };
        // Rows 11 and 12 share a batch number but have different dates, so the purchase case can
        // show that the date is not part of that table's match.
        purchase(11, text("INV-55"), kMarch12);
        purchase(12, text("INV-55"), QDate(2025, 7, 1));
        purchase(13, text("INV-56"), kMarch12);
        const auto supplier = [&](int id, const QString& name) {
            insertRow(db_, kSuppliers,
                      {{QStringLiteral("SYSUNIQUEID"), id},
                       {QStringLiteral("SUPPLIER"), name},
                       {QStringLiteral("TRANSACTIONSTATUS"), status::kReadyToSend}});
        };
        // Two suppliers share a name to show that a supplier mark reaches every row with that
        // name.
        supplier(21, text("Acme Ltd"));
        supplier(22, text("Acme Ltd"));
        supplier(23, text("Other Pty"));
    }

    // Builds key text in the 'value,date' form the writer expects: key("INV1007", kMarch12) is
    // 'INV1007,' followed by the date as dates_ renders it.
    QString key(const char* value, const QDate& date) const {
        return text(value) + QLatin1Char(',') + dates_.render(date);
    }
    void write(const QString& table, const QString& keyText, bool keepInvalid,
               const QString& message) {
        // Each call builds a TransactionStatus over the fixture's open database and its date
        // formatter.
        TransactionStatus(db_, dates_).writeTransactionStatus(table, keyText, keepInvalid, message);
    }
};

// One table-driven case: the arguments given to write, and the full status lines the table must
// show afterwards.
struct MarkCase {
    const char* name;
    QString table;
    QString keyText;
    bool keepInvalid;
    QString message;
    QStringList expectedRows; // statusRows of the table afterwards
};

TEST_F(TransactionStatusTest, MarksEveryRowOfTheTransactionAndNoOther) {
    // The suffix of an untouched row: the seeded ready status and no message.
    const QString ready = QStringLiteral("|Ready to Send|<null>");
    const QString longMessage = QString(350, QLatin1Char('m'));
    // The expected stored form of the 350-character message: a message of one-byte characters is
    // cut to 300, the column limit tested below.
    const QString longMessageKept = QString(300, QLatin1Char('m'));
    // What the cases prove. Only rows with the same key and date change. The exact record-exists
    // text keeps Ready to Send, while the same words in other letter case count as a failure. A
    // comma inside the key still matches row 4. keepInvalid spares row 5's earlier failure but
    // marks row 6, and without it both are overwritten. Purchases match by number alone, with the
    // spaces around ' INV-55 ' ignored. Suppliers match by name, and the text after the comma is
    // ignored.
    const QList<MarkCase> cases{
        {"driver error marks the key on that date only", kSalesInvoices, key("INV1007", kMarch12),
         false, kDriverError,
         QStringList{QStringLiteral("1|Transaction Invalid|") + kDriverError,
                     QStringLiteral("2|Transaction Invalid|") + kDriverError,
                     QStringLiteral("3") + ready, QStringLiteral("4") + ready,
                     QStringLiteral("5|Transaction Invalid|posting error"),
                     QStringLiteral("6|<null>|<null>")}},
        {"already in MYOB is ready to send", kSalesInvoices, key("INV1007", kMarch13), false,
         status::kRecordExistsInMYOB,
         QStringList{QStringLiteral("1") + ready, QStringLiteral("2") + ready,
                     QStringLiteral("3|Ready to Send|Record exists in MYOB"),
                     QStringLiteral("4") + ready,
                     QStringLiteral("5|Transaction Invalid|posting error"),
                     QStringLiteral("6|<null>|<null>")}},
        {"the same words in other letter case are a failure", kSalesInvoices,
         key("INV1007", kMarch13), false, QStringLiteral("record exists in MYOB"),
         QStringList{QStringLiteral("1") + ready, QStringLiteral("2") + ready,
                     QStringLiteral("3|Transaction Invalid|record exists in MYOB"),
                     QStringLiteral("4") + ready,
                     QStringLiteral("5|Transaction Invalid|posting error"),
                     QStringLiteral("6|<null>|<null>")}},
        {"a key value holding a comma reaches the filter whole", kSalesInvoices,
         key("INV,1008", kMarch12), false, longMessage,
         QStringList{QStringLiteral("1") + ready, QStringLiteral("2") + ready,
                     QStringLiteral("3") + ready,
                     QStringLiteral("4|Transaction Invalid|") + longMessageKept,
                     QStringLiteral("5|Transaction Invalid|posting error"),
                     QStringLiteral("6|<null>|<null>")}},
        {"the validation run keeps an earlier failure but marks rows without a status",
         kSalesInvoices, key("INV1009", kMarch12), true, QStringLiteral("Record not found in MYOB"),
         QStringList{QStringLiteral("1") + ready, QStringLiteral("2") + ready,
                     QStringLiteral("3") + ready, QStringLiteral("4") + ready,
                     QStringLiteral("5|Transaction Invalid|posting error"),
                     QStringLiteral("6|Transaction Invalid|Record not found in MYOB")}},
        {"a later mark of the posting run overwrites an earlier one", kSalesInvoices,
         key("INV1009", kMarch12), false, kDriverError,
         QStringList{QStringLiteral("1") + ready, QStringLiteral("2") + ready,
                     QStringLiteral("3") + ready, QStringLiteral("4") + ready,
                     QStringLiteral("5|Transaction Invalid|") + kDriverError,
                     QStringLiteral("6|Transaction Invalid|") + kDriverError}},
        {"a purchase is named by its number, whatever the dates", kPurchaseInvoices,
         QStringLiteral(" INV-55 "), false, kDriverError,
         QStringList{QStringLiteral("11|Transaction Invalid|") + kDriverError,
                     QStringLiteral("12|Transaction Invalid|") + kDriverError,
                     QStringLiteral("13") + ready}},
        {"a supplier is named by its name; the date part is not read", kSuppliers,
         QStringLiteral("Acme Ltd,not a date"), false, kDriverError,
         QStringList{QStringLiteral("21|Transaction Invalid|") + kDriverError,
                     QStringLiteral("22|Transaction Invalid|") + kDriverError,
                     QStringLiteral("23") + ready}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the seeded rows, so no case sees another case's marks.
        resetDatabase();
        write(c.table, c.keyText, c.keepInvalid, c.message);
        // Compares the whole table, so any row touched outside the transaction fails the case.
        EXPECT_EQ(statusRows(db_, c.table), c.expectedRows);
    }
}

TEST_F(TransactionStatusTest, MessagesAreCutToWhatTheColumnHolds) {
    // The column holds 300 bytes of UTF-8: a message of letters that take two bytes each is
    // cut before the character that would be split, never inside it.
    const QString accented = QStringLiteral("a") + QString(300, QChar(0x00E9));
    write(kSalesInvoices, key("INV1007", kMarch12), false, accented);
    // section with start 2 and no end takes everything from the third field on, so the message is
    // read whole even if it holds '|'.
    const QString stored = statusRows(db_, kSalesInvoices).first().section(QLatin1Char('|'), 2);
    EXPECT_EQ(stored, QStringLiteral("a") + QString(149, QChar(0x00E9)));
    // A message within the limit passes through statusMessageText unchanged.
    EXPECT_EQ(statusMessageText(QStringLiteral("short")), QStringLiteral("short"));
}

TEST_F(TransactionStatusTest, RefusesWhatItCannotMarkAndChangesNothing) {
    // The snapshot is taken before the three refused writes; the final check proves that none of
    // them changed a row.
    const QStringList before = statusRows(db_, kSalesInvoices);
    try {
        // Month 31 makes the date part unreadable, and the error quotes the text exactly as given.
        write(kSalesInvoices, QStringLiteral("INV1007,31/31/2026"), false, kDriverError);
        FAIL() << "an unreadable date was accepted";
    } catch (const LinkError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("'31/31/2026' is not a valid date"));
    }
    // A sales key with no date part is refused.
    EXPECT_THROW(write(kSalesInvoices, QStringLiteral("INV1007"), false, kDriverError), LinkError);
    // The table name reaches the statement only from the catalogue.
    EXPECT_THROW(write(kSalesInvoices + QStringLiteral(" set TRANSACTIONMESSAGE='x' --"),
                       key("INV1007", kMarch12), false, kDriverError),
                 LinkError);
    EXPECT_EQ(statusRows(db_, kSalesInvoices), before);
}

TEST(TransactionStatusUpdate, KeepsTheStatementFormAndBindsEveryValue) {
    const DateText dates(QLocale(QLocale::English, QLocale::Australia));
    // The statement is built without a database. The lowercase table name comes back in upper
    // case. The key value and date are bound as :KV and :TRANSDATE, so the apostrophe in O'Brien
    // never enters the SQL text. keepInvalid=true adds the 'is distinct from' line, which also
    // matches rows whose status is null.
    const TransactionStatusUpdate sales = buildTransactionStatusUpdate(
        QStringLiteral("financialsalesinvoices"),
        QStringLiteral("O'Brien,") + dates.render(kMarch12), true, kDriverError, dates);
    EXPECT_EQ(sales.lines,
              (QStringList{
                  QStringLiteral(
                      "update FINANCIALSALESINVOICES set TRANSACTIONSTATUS=:TRANSACTIONSTATUS"),
                  QStringLiteral(",TRANSACTIONMESSAGE=:TRANSACTIONMESSAGE where INVOICENUMBER=:KV"),
                  QStringLiteral("and TRANSACTIONDATE=:TRANSDATE"),
                  QStringLiteral("and TRANSACTIONSTATUS is distinct from 'Transaction Invalid'")}));
    EXPECT_EQ(sales.parameters.value(QStringLiteral("KV")).toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(sales.parameters.value(QStringLiteral("TRANSDATE")).toDate(), kMarch12);

    const TransactionStatusUpdate purchases = buildTransactionStatusUpdate(
        kPurchaseInvoices, QStringLiteral("INV,55"), false, kDriverError, dates);
    // Only two lines: the statement has no date filter and no keep-invalid filter.
    EXPECT_EQ(purchases.lines.size(), 2);
    EXPECT_EQ(purchases.parameters.value(QStringLiteral("KV")).toString(),
              QStringLiteral("INV,55"));
    // Purchases bind no date at all, and the comma stays inside the key value.
    EXPECT_FALSE(purchases.parameters.contains(QStringLiteral("TRANSDATE")));
}

} // namespace
