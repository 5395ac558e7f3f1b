/*
 * Checks how the driver treats text written through the import tables when it is too long or lies
 * outside code page 1252. The kLimits table pairs each limited column with its insert statement, a
 * function giving a full set of other values, and a query that reads the column back from the
 * newest stored record. post sends one record in its own transaction and rolls the whole record
 * back on refusal. The main test walks the table twice over fresh company files: once where an
 * overlong value is refused, and once with TEXT_TOO_LONG=CUT, where it is cut to the limit.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "DriverTestSupport.h"

namespace tervano::test {
namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

const QString kPurchase =
    s("insert into Import_Service_Purchases (CoLastName,CardID,PurchaseNumber,PurchaseDate,"
      "SuppliersNumber,Description,AccountNumber,ExTaxAmount,IncTaxAmount,Memo,Comment) "
      "values (:CoLastName,:CardID,:PurchaseNumber,:PurchaseDate,:SuppliersNumber,:Description,"
      ":AccountNumber,:ExTaxAmount,:IncTaxAmount,:Memo,:Comment)");

const QString kJournal =
    s("insert into Import_Transaction_Journals (JournalNumber,JournalDate,Memo,AccountNumber,"
      "DebitAmount,CreditAmount,AllocationMemo) values (:JournalNumber,:JournalDate,:Memo,"
      ":AccountNumber,:DebitAmount,:CreditAmount,:AllocationMemo)");

const QString kCard = s("insert into Import_Supplier_Cards (CoLastName,FirstName,CardID,"
                        "Address1City,Notes) values (:CoLastName,:FirstName,:CardID,"
                        ":Address1City,:Notes)");

// A complete service purchase. Each limit case replaces one text column and keeps the rest.
QVariantMap purchaseValues() {
    return {{s("CoLastName"), s("Acme Supplies")},
            {s("CardID"), s("SUP001")},
            {s("PurchaseNumber"), s("77")},
            {s("PurchaseDate"), QDate(2024, 6, 4)},
            {s("SuppliersNumber"), s("A-77")},
            {s("Description"), s("Paper")},
            {s("AccountNumber"), 61000},
            {s("ExTaxAmount"), 10.0},
            {s("IncTaxAmount"), 10.0},
            {s("Memo"), s("Acme Supplies - 77")},
            {s("Comment"), s("")}};
}

// A company card with empty FirstName, CardID and Notes. Setting FirstName lowers the CoLastName
// limit from 50 to 30, as the individuals test shows.
QVariantMap cardValues() {
    return {{s("CoLastName"), s("Kauri Timber")},
            {s("FirstName"), s("")},
            {s("CardID"), s("")},
            {s("Address1City"), s("Auckland")},
            {s("Notes"), s("")}};
}

// Each text column of an import table with MYOB's limit, the statement that writes it and
// where the company file keeps it (the newest record).
struct LimitCase {
    const char* column;
    int limit;
    // post and the test compare this by address with &kJournal to decide whether a balancing line
    // is needed, so it must point at one of the constants above.
    const QString* statement;
    // Called anew for each case, so edits to one case's map never carry into the next.
    QVariantMap (*values)();
    // A query for a single value: the column of the newest record, found by descending ID with
    // limit 1.
    const char* stored;
};

// Amounts are zero here. The test sets DebitAmount to 5.0, and post adds the crediting line.
QVariantMap journalValues() {
    return {{s("JournalNumber"), s("")}, {s("JournalDate"), QDate(2024, 6, 3)},
            {s("Memo"), s("Transfer")},  {s("AccountNumber"), 11100},
            {s("DebitAmount"), 0},       {s("CreditAmount"), 0},
            {s("AllocationMemo"), s("")}};
}

// A column name can appear under more than one statement (Memo under purchases and under
// journals), so a case is identified by its column and statement together.
const LimitCase kLimits[] = {
    {"PurchaseNumber", 8, &kPurchase, purchaseValues,
     "select PurchaseNumber from Purchases order by PurchaseID desc limit 1"},
    {"SuppliersNumber", 20, &kPurchase, purchaseValues,
     "select SupplierInvoiceNumber from Purchases order by PurchaseID desc limit 1"},
    {"CoLastName", 50, &kCard, cardValues,
     "select Name from Suppliers order by CardRecordID desc limit 1"},
    {"Memo", 255, &kPurchase, purchaseValues,
     "select Memo from Purchases order by PurchaseID desc limit 1"},
    {"Description", 255, &kPurchase, purchaseValues,
     "select Description from ServicePurchaseLines order by ServicePurchaseLineID desc limit 1"},
    {"Comment", 255, &kPurchase, purchaseValues,
     "select Comment from Purchases order by PurchaseID desc limit 1"},
    {"JournalNumber", 8, &kJournal, journalValues,
     "select GeneralJournalNumber from GeneralJournals order by GeneralJournalID desc limit 1"},
    {"Memo", 255, &kJournal, journalValues,
     "select Memo from GeneralJournals order by GeneralJournalID desc limit 1"},
    {"AllocationMemo", 255, &kJournal, journalValues,
     "select Memo from GeneralJournalLines order by GeneralJournalLineID desc limit 1"},
    {"CardID", 15, &kCard, cardValues,
     "select CardIdentification from Suppliers order by CardRecordID desc limit 1"},
    {"FirstName", 20, &kCard, cardValues,
     "select FirstName from Suppliers order by CardRecordID desc limit 1"},
    {"Address1City", 255, &kCard, cardValues,
     // the card of that name that the file held first, updated
     "select a.City from Address a join Suppliers s on s.CardRecordID = a.CardRecordID where "
     "s.Name = 'Kauri Timber' and a.Location = 1 order by s.CardRecordID limit 1"},
};

// A value of n characters, different for every call so that no two cards share a name.
QString textOf(int n) {
    // Function-local and never reset, so values stay distinct across both passes and every company
    // file in the process.
    static int serial = 0;
    const QString start = QString::number(++serial) + QLatin1Char('-');
    // The serial prefix makes each value unique and is cut along with the rest. With serial 3,
    // textOf(8) gives 3-xxxxxx; the next call, textOf(9), gives 4-xxxxxxx. Its first 8 characters,
    // 4-xxxxxx, differ from the value at the limit, so a cut value can be told apart from an old
    // one that was kept.
    return (start + QString(n, QLatin1Char('x'))).left(n);
}

// Sends one record in one transaction (a journal with its balancing line); the driver's
// message when it is refused, after which nothing of it is kept.
QString post(QodbcConnection& link, const LimitCase& c, const QVariantMap& values) {
    // A failed begin is returned as text, so the caller's comparison with an empty string fails
    // visibly.
    if (!link.db().transaction()) {
        return s("no transaction");
    }
    QString error = link.exec(*c.statement, values);
    // A journal must balance, so a second line credits account 11300 with the first line's debit.
    if (error.isEmpty() && c.statement == &kJournal) {
        QVariantMap other = values;
        other[s("AccountNumber")] = 11300;
        other[s("DebitAmount")] = 0;
        other[s("CreditAmount")] = values.value(s("DebitAmount"));
        error = link.exec(*c.statement, other);
    }
    if (!error.isEmpty()) {
        // Rolling back drops the first journal line too, so after a refusal the previous record is
        // still the newest.
        link.db().rollback();
        return error;
    }
    // The commit can still refuse the record, so its error text is returned as well.
    return link.db().commit() ? QString() : link.db().lastError().text();
}

TEST(DriverTextLimits, AValueAtItsLimitIsStoredWholeOnePastItIsRefusedOrCut) {
    // On the false pass, overlong text must be refused with an error; on the true pass,
    // TEXT_TOO_LONG=CUT must store it cut to the limit.
    for (const bool cut : {false, true}) {
        // A fresh company file for each pass keeps the first pass's records out of the second
        // pass's newest-record queries.
        DriverCompanyFile company;
        QodbcConnection link(company.connectionString({}, s("Administrator"),
                                                      s("INSERT_TYPE=UPDATE_DUPLICATES;") +
                                                          (cut ? s("TEXT_TOO_LONG=CUT;") : s(""))));
        ASSERT_TRUE(link.isOpen()) << link.openError().toStdString();
        for (const LimitCase& c : kLimits) {
            SCOPED_TRACE(std::string(c.column) + (cut ? " cut" : " refused"));
            QVariantMap values = c.values();
            if (c.statement == &kJournal) {
                // Gives the journal an amount, which the balancing line in post credits back.
                values[s("DebitAmount")] = 5.0;
            }
            const QString atLimit = textOf(c.limit);
            values[s(c.column)] = atLimit;
            EXPECT_EQ(post(link, c, values), QString());
            EXPECT_EQ(company.value(s(c.stored)), atLimit);

            const QString pastLimit = textOf(c.limit + 1);
            values[s(c.column)] = pastLimit;
            const QString error = post(link, c, values);
            if (cut) {
                EXPECT_EQ(error, QString());
                // Stored cut to its first limit characters, which differ from atLimit in their
                // serial prefix.
                EXPECT_EQ(company.value(s(c.stored)), pastLimit.left(c.limit));
            } else {
                EXPECT_TRUE(error.contains(QStringLiteral("String data, right truncated: %1 holds "
                                                          "at most %2 characters")
                                               .arg(s(c.column))
                                               .arg(c.limit)))
                    << error.toStdString();
                // The refused record was rolled back, so the newest stored value is still the one
                // at the limit.
                EXPECT_EQ(company.value(s(c.stored)), atLimit);
            }
        }
    }
}

TEST(DriverTextLimits, TextOutsideCodePage1252IsStoredAsQuestionMarks) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.isOpen());
    QVariantMap values = purchaseValues();
    // Macron and emoji are outside the code page; é, € and ’ are in it.
    values[s("Memo")] = s("T\u0101maki caf\u00e9 \u20ac5 \u2019 \U0001F600");
    EXPECT_EQ(link.exec(kPurchase, values), QString());
    EXPECT_EQ(company.value(s("select Memo from Purchases order by PurchaseID desc limit 1")),
              s("T?maki caf\u00e9 \u20ac5 \u2019 ?"));
    // The limit counts characters, not bytes: 255 accented letters fit.
    values[s("Memo")] = QString(255, QChar(0x00e9));
    // These 255 characters take 510 bytes in UTF-8 and are still accepted.
    EXPECT_EQ(link.exec(kPurchase, values), QString());
}

TEST(DriverTextLimits, IndividualsAndAddressLinesHaveTheirOwnLimits) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.isOpen());
    QVariantMap values = cardValues();
    // A first name makes the card an individual, whose last name is held to 30 characters instead
    // of the 50 in kLimits.
    values[s("FirstName")] = s("Mere");
    values[s("CoLastName")] = QString(31, QLatin1Char('k'));
    EXPECT_TRUE(link.exec(kCard, values).contains(s("CoLastName holds at most 30 characters")));
    values[s("CoLastName")] = QString(30, QLatin1Char('k'));
    EXPECT_EQ(link.exec(kCard, values), QString());

    const QString address = s("insert into Import_Supplier_Cards (CoLastName,"
                              "Address1AddressLine1,Address1AddressLine2,Address1AddressLine3) "
                              "values (:CoLastName,:A1,:A2,:A3)");
    // Three lines of 84 and the two line breaks between them: 256 characters.
    QVariantMap lines{{s("CoLastName"), s("Rimu Joinery")},
                      {s("A1"), QString(84, QLatin1Char('a'))},
                      {s("A2"), QString(84, QLatin1Char('b'))},
                      {s("A3"), QString(84, QLatin1Char('c'))}};
    EXPECT_TRUE(
        link.exec(address, lines)
            .contains(s("the address lines of Address1 hold at most 255 characters together")));
    // Each line break counts as two characters: 3×84 + 2×2 = 256 is refused, and 84 + 84 + 83 + 4
    // = 255 fits.
    lines[s("A3")] = QString(83, QLatin1Char('c'));
    EXPECT_EQ(link.exec(address, lines), QString());
}

TEST(DriverTextLimits, ColumnListingsGiveMYOBsFieldSizes) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.isOpen());
    // record() lists a table's columns. QSqlField::length carries the size the driver reports,
    // which must match the limit enforced on insert.
    const QSqlRecord purchase = link.db().record(s("Import_Service_Purchases"));
    EXPECT_EQ(purchase.field(s("PurchaseNumber")).length(), 8);
    EXPECT_EQ(purchase.field(s("SuppliersNumber")).length(), 20);
    EXPECT_EQ(link.db().record(s("Import_Supplier_Cards")).field(s("CardID")).length(), 15);
    // The stored Purchases table reports the same size as the import column that feeds it.
    EXPECT_EQ(link.db().record(s("Purchases")).field(s("PurchaseNumber")).length(), 8);
}

} // namespace
} // namespace tervano::test
