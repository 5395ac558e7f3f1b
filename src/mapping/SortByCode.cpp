/*
 * Reorders a MemTable's rows by one field's text. It stable-sorts a list of row numbers, then
 * copies the rows into a new table in that order and assigns it back. Example: codes B, A, B with
 * follow 0 give the order 1, 0, 2, and 1 is returned.
 */
#include "mapping/SortByCode.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tervano {

int sortByCode(MemTable& table, const QString& field, int follow) {
    const int index = table.requireField(field);
    std::vector<int> order(static_cast<std::size_t>(table.rowCount()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return table.value(a, index).toString().compare(table.value(b, index).toString(),
                                                        Qt::CaseSensitive) < 0;
    });
    MemTable sorted(table.fields());
    int followed = follow;
    for (const int from : order) {
        const int to = sorted.appendRow();
        for (int f = 0; f < table.fieldCount(); ++f) {
            sorted.setValue(to, f, table.value(from, f));
        }
        if (from == follow) {
            followed = to;
        }
    }
    table = std::move(sorted);
    return followed;
}

} // namespace tervano
