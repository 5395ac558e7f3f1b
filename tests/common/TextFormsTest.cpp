/*
 * Checks the text helpers: comma-list items, padded purchase numbers, case-insensitive list
 * lookup, locale dates that always carry a four-digit year, locale-independent number text and the
 * code page 1252 codec.
 */
#include "common/AnsiCodec.h"
#include "common/DateText.h"
#include "common/NumberText.h"
#include "common/TextHelpers.h"

#include <QLocale>

#include "support/QtPrinters.h"
#include <gtest/gtest.h>

using namespace tervano;

// n counts from 1. An n past the end gives the last item, as "a,b" with 5 gives "b". Trimming
// removes blanks, tabs and carriage returns, and without it the spaces stay.
TEST(GetListItem, TakesTheNthCommaItem) {
    const struct {
        const char* list;
        int n;
        bool trim;
        const char* item;
    } cases[] = {
        {"a,b,c", 2, false, "b"},
        {"T,T,", 3, false, "T"},
        {"a,,c", 2, false, ""},
        {"", 1, false, ""},
        {"a,b", 5, false, "b"},
        {" x ,y", 1, true, "x"},
        {"\tx\r,y", 1, true, "x"},
        {" x ,y", 1, false, " x "},
        {"KEY,12/03/2026", 2, false, "12/03/2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getListItem(QString::fromLatin1(c.list), c.n, c.trim),
                  QString::fromLatin1(c.item))
            << c.list << " item " << c.n;
    }
}

// Short numbers get leading zeros up to eight characters; "123" becomes "00000123". Longer text,
// digits or not, stays whole, and empty text becomes eight zeros.
TEST(PadPurchaseNumber, PadsToEightAndKeepsLongerWhole) {
    EXPECT_EQ(padPurchaseNumber(QStringLiteral("123")), QStringLiteral("00000123"));
    EXPECT_EQ(padPurchaseNumber(QStringLiteral("12345678")), QStringLiteral("12345678"));
    EXPECT_EQ(padPurchaseNumber(QStringLiteral("INV-123456")), QStringLiteral("INV-123456"));
    EXPECT_EQ(padPurchaseNumber(QString()), QStringLiteral("00000000"));
}

// Only a whole-text match counts, with case ignored; a prefix gives -1.
TEST(IndexOfText, IsCaseInsensitiveAndWhole) {
    const QStringList list{QStringLiteral("FINANCIALSUPPLIERS"),
                           QStringLiteral("FinancialSalesInvoices")};
    EXPECT_EQ(indexOfText(QStringLiteral("financialsalesinvoices"), list), 1);
    EXPECT_EQ(indexOfText(QStringLiteral("FINANCIALSALES"), list), -1);
}

// Each locale keeps its own order and separator, but the year always has four digits. Parsing the
// rendered text gives the same date back, text that is no date parses as invalid, and an invalid
// date renders as empty text.
TEST(DateText, AlwaysUsesAFourDigitYearAndReadsItsOwnTextBack) {
    const struct {
        const char* locale;
        const char* rendered;
    } cases[] = {
        {"en_US", "3/12/2026"}, // the locale's own short pattern has a two-digit year
        {"en_AU", "12/3/2026"},
        {"de_DE", "12.03.2026"},
    };
    const QDate date(2026, 3, 12);
    for (const auto& c : cases) {
        const DateText form{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(form.render(date), QString::fromLatin1(c.rendered)) << c.locale;
        EXPECT_EQ(form.parse(form.render(date)), date) << c.locale;
        EXPECT_FALSE(form.parse(QStringLiteral("not a date")).isValid());
    }
    EXPECT_EQ(DateText(QLocale(QStringLiteral("en_US"))).render(QDate()), QString());
}

// The default locale is set to German, whose decimal mark is a comma, to show the output still
// uses a full stop. Negative zero prints as "0", and large values switch to exponent form with
// fifteen significant digits. The default is restored afterwards.
TEST(NumberText, FifteenSignificantDigitsAndAFullStopInAnyLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234.5, "1234.5"},
        {0.1 + 0.2, "0.3"},
        {-250.0, "-250"},
        {0.0, "0"},
        {-0.0, "0"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {1.0 / 3.0, "0.333333333333333"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberText(c.value), QString::fromLatin1(c.text)) << c.text;
    }
    QLocale::setDefault(previous);
}

// Encoding then decoding gives the text back unchanged. A character with no place in the code page
// becomes "?".
TEST(AnsiCodec, MapsCodePage1252BothWays) {
    const QString text = QStringLiteral("O'Brien € – café");
    const QByteArray bytes = encodeAnsi(text);
    EXPECT_EQ(bytes, QByteArray("O'Brien \x80 \x96 caf\xe9"));
    EXPECT_EQ(decodeAnsi(bytes), text);
    EXPECT_EQ(encodeAnsi(QStringLiteral("日")), QByteArray("?"));
}
