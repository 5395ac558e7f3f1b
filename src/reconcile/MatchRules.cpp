/*
 * Text rules that decide whether a composed match line appears in one line of MYOB's export.
 * Purchases are matched by a pair of fields side by side; journals by memo, with any parenthesized
 * part cut from both sides.
 */
#include "reconcile/MatchRules.h"

#include "common/CsvText.h"

namespace tervano {

QString textBeforeParenthesis(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1Char('('));
    return open < 0 ? text : text.left(open);
}

QString textAfterParenthesis(const QString& text) {
    if (!text.contains(QLatin1Char('('))) {
        return text;
    }
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    return close < 0 ? text : text.mid(close + 1);
}

namespace {

QString withoutTrailingBlanks(QString text) {
    // Only spaces at the end are dropped; leading blanks and other white space stay.
    while (!text.isEmpty() && text.back() == QLatin1Char(' ')) {
        text.chop(1);
    }
    return text;
}

} // namespace

bool matchLineFound(ReconcileKind kind, const QStringList& matchFields,
                    const QStringList& exportFields, int memoColumn) {
    if (kind == ReconcileKind::Purchases) {
        // The two fields, joined by a comma, must occur as one run of text anywhere in the
        // comma-joined export line.
        const QString key = csvItem(matchFields, 2) + QLatin1Char(',') + csvItem(matchFields, 3);
        // The export's fields as plain text, so that quoting on either side does not matter.
        return exportFields.join(QLatin1Char(',')).contains(key);
    }
    const QString memo = csvItem(matchFields, 2);
    const QString exported = csvItem(exportFields, memoColumn);
    if (!memo.contains(QLatin1Char('('))) {
        return exported.contains(memo);
    }
    const QString memoOutside =
        withoutTrailingBlanks(textBeforeParenthesis(memo) + textAfterParenthesis(memo));
    return (textBeforeParenthesis(exported) + textAfterParenthesis(exported)).contains(memoOutside);
}

} // namespace tervano
