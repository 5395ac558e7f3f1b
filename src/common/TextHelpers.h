#pragma once

#include <QString>
#include <QStringList>

namespace tervano {

// The N-th comma-separated item of a text, counted from 1. A missing trailing comma is
// assumed; with fewer than N items the last item is returned; a comma always splits.
// With trim set, leading and trailing blanks and control characters are removed.
QString GetListItem(const QString& list, int n, bool trim);

// Left-pads a purchase number with "0" to 8 characters, as MYOB stores it.
QString PadPurchaseNumber(const QString& number);

// Case-insensitive position of a text in a list, or -1.
int IndexOfText(const QString& text, const QStringList& list);

// Removes leading and trailing blanks and control characters (characters up to U+0020).
QString trimControls(const QString& text);

} // namespace tervano
