#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace tervano {

// A date as a person types it into a date field: the locale's short form with one or two
// digits for day and month ("1/03/2026" where the day comes first), "-" or "." in place of
// "/", the month by name ("1 Mar 2026", "1 March 2026", "1-Mar-2026") and the ISO form
// (2026-03-01). The year always has four digits. An invalid QDate for anything else, for a
// day that does not exist (31 Feb 2026) and for an empty text.
QDate parseTypedDate(const QString& text, const QLocale& locale = QLocale::system());

} // namespace tervano
