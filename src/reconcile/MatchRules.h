#pragma once

#include "posting/MatchRecorder.h"

#include <QString>
#include <QStringList>

namespace tervano {

// The text before the first "(", or the whole text when there is none.
QString textBeforeParenthesis(const QString& text);
// The text after the first ")" when the text holds a "(" (the whole text without a ")");
// the whole text when it holds no "(".
QString textAfterParenthesis(const QString& text);

// Whether one line of the match file is found in one line of MYOB's export, both given as
// their fields. Purchases: the export holds the purchase number and date side by side.
// Journals: the export's memo (at memoColumn, counted from 1; the last field of a shorter
// line) contains the match line's memo; a card name in parentheses is left out on both sides,
// since MYOB may hold it shortened. Letter case counts.
bool matchLineFound(ReconcileKind kind, const QStringList& matchFields,
                    const QStringList& exportFields, int memoColumn);

} // namespace tervano
