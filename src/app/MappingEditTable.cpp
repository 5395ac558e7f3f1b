/*
 * Adapts a MappingTable to the record buttons' EditTable interface and counts the rows whose MYOB
 * code is still empty.
 */
#include "app/MappingEditTable.h"

#include "common/TextHelpers.h"

namespace tervano {

const EditState& MappingEditTable::editState() const {
    // The state is rebuilt from the table on every call, which the mutable member allows in a
    // const method; any table state other than Insert or Edit leaves it ended.
    state_.endEdit();
    if (table_.state() == MappingTable::State::Insert) {
        state_.beginInsert();
    } else if (table_.state() == MappingTable::State::Edit) {
        state_.beginEdit();
    }
    return state_;
}

bool isUnmapped(const MappingTable& table, int row) {
    // A code that is empty after trimControls counts as unmapped.
    return trimControls(table.text(row, MappingTable::kMYOBCodeField)).isEmpty();
}

int unmappedCount(const MappingTable& table) {
    int count = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        count += isUnmapped(table, row) ? 1 : 0;
    }
    return count;
}

QString unmappedSummary(const MappingTable& table, const QString& noun) {
    // An empty table gives "0 of 0" followed by the noun and "not mapped".
    return QStringLiteral("%1 of %2 %3 not mapped")
        .arg(unmappedCount(table))
        .arg(table.rowCount())
        .arg(noun);
}

} // namespace tervano
