// Dates as a bookkeeper types them into a date field, in a day-first and a month-first locale.

#include "common/TypedDate.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tervano;

TEST(TypedDate, ReadsTheFormsPeopleTypeAndRefusesWhatIsNoDate) {
    const QLocale dayFirst(QLocale::English, QLocale::Australia);
    const QLocale monthFirst(QLocale::English, QLocale::UnitedStates);
    const QDate march1(2026, 3, 1);
    const struct {
        const char* text;
        QDate dayFirst;
        QDate monthFirst;
    } cases[] = {
        {"1/03/2026", march1, QDate(2026, 1, 3)},
        {"01/3/2026", march1, QDate(2026, 1, 3)},
        {" 1-3-2026 ", march1, QDate(2026, 1, 3)},
        {"1.3.2026", march1, QDate(2026, 1, 3)},
        {"13/03/2026", QDate(2026, 3, 13), QDate()}, // no 13th month
        {"1 Mar 2026", march1, march1},
        {"1 march 2026", march1, march1},
        {"1-Mar-2026", march1, march1},
        {"01 Mar. 2026", march1, march1},
        {"2026-03-01", march1, march1},
        {"31 Feb 2026", QDate(), QDate()},
        {"29/02/2026", QDate(), QDate()}, // 2026 is no leap year
        {"29/02/2028", QDate(2028, 2, 29), QDate()},
        {"1/3/26", QDate(), QDate()}, // a two-digit year could be either century
        {"", QDate(), QDate()},
        {"tomorrow", QDate(), QDate()},
        {"1 Foo 2026", QDate(), QDate()},
        {"1/3/2026/4", QDate(), QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseTypedDate(QString::fromLatin1(c.text), dayFirst), c.dayFirst);
        EXPECT_EQ(parseTypedDate(QString::fromLatin1(c.text), monthFirst), c.monthFirst);
    }
}
