/*
 * Checks sameBoundValue, which says whether a value to bind is the same as one bound before. It
 * covers nulls, texts, bytes, numbers, dates, timestamps, booleans and a type it does not handle;
 * only identical type and content count as the same.
 */
#include "common/BoundValues.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tervano;

// Pairs a driver would be handed differently must never be taken for the same value, or a
// repeated execution would write the row before's value.
TEST(SameBoundValue, OnlyWhatTheDriverWouldBeHandedAlikeIsTheSame) {
    const QDateTime utc(QDate(2026, 3, 2), QTime(18, 30), Qt::UTC);
    // These two share date and clock fields but differ in offset. The case using
    // utc.toOffsetFromUtc shows the reverse: the same instant at another offset is also different.
    // So both the offset and the fields must match.
    const QDateTime plus12(QDate(2026, 3, 2), QTime(18, 30), QTimeZone(12 * 3600));
    const QDateTime plus13(QDate(2026, 3, 2), QTime(18, 30), QTimeZone(13 * 3600));
    const struct {
        const char* what;
        QVariant bound;
        QVariant value;
        bool same;
    } cases[] = {
        {"two untyped nulls", QVariant(), QVariant(), true},
        {"equal texts", QStringLiteral("S15"), QStringLiteral("S15"), true},
        {"texts of another case", QStringLiteral("s15"), QStringLiteral("S15"), false},
        {"null text and empty text", QVariant(QString()), QStringLiteral(""), false},
        {"untyped null and empty text", QVariant(), QStringLiteral(""), false},
        {"null bytes and empty bytes", QVariant(QByteArray()), QVariant(QByteArray("")), false},
        {"equal doubles", 10.5, 10.5, true},
        {"0 and -0", 0.0, -0.0, false},
        {"a double and the same integer", 10.0, 10, false},
        {"equal integers", 7, 7, true},
        {"equal dates", QDate(2026, 3, 12), QDate(2026, 3, 12), true},
        {"dates a day apart", QDate(2026, 3, 12), QDate(2026, 3, 13), false},
        {"equal UTC timestamps", utc, utc, true},
        {"UTC timestamps a second apart", utc, utc.addSecs(1), false},
        {"the same instant in UTC and at +12", utc, utc.toOffsetFromUtc(12 * 3600), false},
        {"the same fields at +12 and +13", plus12, plus13, false},
        {"equal booleans", true, true, true},
        {"a type it does not know", QVariant::fromValue(QStringList{QStringLiteral("a")}),
         QVariant::fromValue(QStringList{QStringLiteral("a")}), false},
    };
    // Each case's description goes into the failure output, so a failing pair is named.
    for (const auto& c : cases) {
        EXPECT_EQ(sameBoundValue(c.bound, c.value), c.same) << c.what;
    }
}
