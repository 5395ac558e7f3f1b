#pragma once

#include <QVariant>

namespace tervano {

// Whether binding `value` to a prepared query's parameter in place of `bound` would hand the
// driver the same thing: the same type, the same null-ness and the same contents. A double is
// compared to the bit, so that 0 and -0 are not taken for one another; a date and time must
// agree in its fields and be in UTC or local time in both, not only name the same instant.
// Types it does not know are never the same.
//
// Qt keeps a prepared query's bound values from one execution to the next, and each
// QSqlResult::bindValue call builds a placeholder name and searches a hash, so a loop that
// executes one statement many times binds again only what this says has changed.
bool SameBoundValue(const QVariant& bound, const QVariant& value);

} // namespace tervano
