#pragma once

#include <QString>
#include <QStringList>

namespace tervano {

// The N-th comma-separated item of a text, counted from 1. A missing trailing comma is
// assumed; with fewer than N items the last item is returned; a comma always splits.
// With trim set, leading and trailing blanks and control characters are removed.
QString getListItem(const QString& list, int n, bool trim);

// Left-pads a purchase number with "0" to 8 characters, as MYOB stores it.
QString padPurchaseNumber(const QString& number);

// Case-insensitive position of a text in a list, or -1.
int indexOfText(const QString& text, const QStringList& list);

// Removes leading and trailing blanks and control characters (characters up to U+0020).
QString trimControls(const QString& text);

// A message of several lines (the window shows them apart) on one line, its lines joined by
// kLineSeparator: for the summary, the log, a report cell, a grid's error list.
inline const QString kLineSeparator = QStringLiteral(" - ");
QString oneLine(const QString& text);
// A refusal on one line with what to do about it after it, the same separator between.
QString withAdvice(const QString& message, const QStringList& advice);

// A count with its noun in the number that fits it: "1 batch", "2 batches", "0 batches".
QString countText(qsizetype count, const QString& singular, const QString& plural);

} // namespace tervano
