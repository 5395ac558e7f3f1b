#pragma once

#include <QVariant>
#include <optional>
#include <vector>

class QSqlQuery;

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
bool sameBoundValue(const QVariant& bound, const QVariant& value);

// What one prepared query holds bound at each position, so that a loop executing it many times
// binds again only the values SameBoundValue says have changed.
class BoundValues {
public:
    // Binds value at position unless the query holds the same there already.
    void bind(QSqlQuery& query, int position, QVariant value);
    // The query holds nothing bound: after it was prepared (again).
    void clear() { held_.clear(); }

private:
    std::vector<std::optional<QVariant>> held_;
};

} // namespace tervano
