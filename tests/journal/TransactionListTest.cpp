/*
 * Tests the helpers behind the transaction list. Each item is a key and a date joined by a comma.
 * An item is added only if the same text is not already listed. An item is split back at its last
 * comma. The list is stored as comma text with quoting. Rows dated before a cutover are skipped.
 * The expectations use en_AU dates, so a date reads day/month/year with no leading zeros.
 */
#include "catalogue/ModuleCatalogue.h"
#include "common/DateText.h"
#include "journal/ModuleSums.h"

#include <QLocale>

#include "support/QtPrinters.h"
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// The DateText is built once on first use and shared by every test. With the en_AU locale, 12
// March 2026 is written as 12/3/2026, which the expected strings below depend on.
const DateText& australianDates() {
    static const DateText kDates{QLocale(QStringLiteral("en_AU"))};
    return kDates;
}

} // namespace

TEST(TransactionList, ItemsAreKeyCommaDateFromTheRowAndTodayForSuppliers) {
    const DateText& dates = australianDates();
    const QDate rowDate(2026, 3, 12);
    const QDate today(2026, 4, 1);
    // For deposits the row's own date is used rather than today, so 1047 and 12 March give
    // "1047,12/3/2026".
    EXPECT_EQ(transactionItemForRow(moduleAt(module::kApplyDeposit), QStringLiteral("1047"),
                                    rowDate, today, dates),
              QStringLiteral("1047,12/3/2026"));
    // A key column of floating-point type is written in the general number form.
    EXPECT_EQ(transactionItemForRow(moduleAt(module::kInventory), 53107.0, rowDate, today, dates),
              QStringLiteral("53107,12/3/2026"));
    // The supplier row passes no date at all, and the item still carries a date, taken from today:
    // 1 April 2026 gives "Harbour Foods,1/4/2026".
    EXPECT_EQ(transactionItemForRow(moduleAt(module::kSuppliers), QStringLiteral("Harbour Foods"),
                                    QVariant(), today, dates),
              QStringLiteral("Harbour Foods,1/4/2026"));
    // An empty key still yields the comma, so the item starts with it.
    EXPECT_EQ(
        transactionItemForRow(moduleAt(module::kSalesCosts), QVariant(), rowDate, today, dates),
        QStringLiteral(",12/3/2026"));
}

// Items are compared as exact text. "INV-1" is kept beside "inv-1" because case counts, and the
// same key on another day is kept too. Only the third item, an exact repeat, is dropped, and the
// first-seen order stays.
TEST(TransactionList, EverySpellingOfAKeyIsATransactionOfItsOwn) {
    // The same with the items kept in a set beside the list, as the transaction list is read.
    QStringList items;
    QStringList itemsWithSet;
    QSet<QString> listed;
    for (const char* item :
         {"inv-1,12/3/2026", "INV-1,12/3/2026", "inv-1,12/3/2026", "inv-1,13/3/2026"}) {
        addTransactionItem(items, QString::fromLatin1(item));
        addTransactionItem(itemsWithSet, listed, QString::fromLatin1(item));
    }
    const QStringList expected{QStringLiteral("inv-1,12/3/2026"), QStringLiteral("INV-1,12/3/2026"),
                               QStringLiteral("inv-1,13/3/2026")};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(itemsWithSet, expected);
}

TEST(TransactionList, SplitKeepsAKeyWithCommasWhole) {
    // The split is at the last comma, so "A,B,C,1/4/2026" gives the key "A,B,C". Spaces around
    // both parts are trimmed. Text with no comma becomes a key with an empty date.
    const struct {
        const char* item;
        const char* key;
        const char* date;
    } cases[] = {
        {"1047,12/3/2026", "1047", "12/3/2026"}, {"SMITH, J,12/3/2026", "SMITH, J", "12/3/2026"},
        {"A,B,C,1/4/2026", "A,B,C", "1/4/2026"}, {" 1047 , 12/3/2026 ", "1047", "12/3/2026"},
        {",12/3/2026", "", "12/3/2026"},         {"NODATE", "NODATE", ""},
    };
    for (const auto& c : cases) {
        const TransactionKey key = splitTransactionItem(QString::fromLatin1(c.item));
        EXPECT_EQ(key.key, QString::fromLatin1(c.key)) << c.item;
        EXPECT_EQ(key.dateText, QString::fromLatin1(c.date)) << c.item;
    }
}

TEST(TransactionList, CommaTextQuotesItemsAndReadsThemBack) {
    const QStringList items{QStringLiteral("1047,12/3/2026"), QStringLiteral("SMITH, J,1/4/2026"),
                            QStringLiteral("say \"hi\",1/4/2026"), QStringLiteral("plain"),
                            QString()};
    // An item holding a comma or a quote is quoted, with inner quotes doubled. A plain item stays
    // bare. The empty item is written as "" so that reading the text back still yields it.
    const QString text = toCommaText(items);
    EXPECT_EQ(text, QStringLiteral("\"1047,12/3/2026\",\"SMITH, J,1/4/2026\","
                                   "\"say \"\"hi\"\",1/4/2026\",plain,\"\""));
    EXPECT_EQ(fromCommaText(text), items);
    // Empty text and an empty list map to each other, with no stray empty item.
    EXPECT_TRUE(fromCommaText(QString()).isEmpty());
    EXPECT_TRUE(toCommaText({}).isEmpty());
}

TEST(TransactionList, CutoverSkipsRowsDatedBeforeItExceptSuppliers) {
    // A row is skipped only when it is dated strictly before the cutover; a row on the cutover day
    // is kept. Suppliers are never skipped. A null cutover skips nothing, while a null row date
    // against a set cutover is skipped.
    const QDate cutover(2026, 3, 1);
    const struct {
        int module;
        QDate rowDate;
        QDate cutover;
        bool skipped;
    } cases[] = {
        {module::kSalesInvoices, QDate(2026, 2, 28), cutover, true},
        {module::kSalesInvoices, cutover, cutover, false},
        {module::kSalesInvoices, QDate(2026, 3, 2), cutover, false},
        {module::kPurchaseInvoices, QDate(2026, 2, 28), cutover, true},
        {module::kSuppliers, QDate(2020, 1, 1), cutover, false},
        {module::kInventory, QDate(2020, 1, 1), QDate(), false},
        {module::kInventory, QDate(), cutover, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(skippedByCutover(moduleAt(c.module), c.rowDate, c.cutover), c.skipped)
            << c.module << " " << c.rowDate.toString(Qt::ISODate).toStdString();
    }
}
