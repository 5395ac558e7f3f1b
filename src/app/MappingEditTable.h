#pragma once

#include "app/EditState.h"
#include "mapping/MappingTable.h"

#include <QString>

namespace tervano {

// A mapping table as the record buttons see it: Add inserts a row, Save posts it (writing the
// file), Cancel drops the edit, Delete removes the current row. The edit state follows the
// table's own state, so an edit begun by a lookup or by typing in the grid shows on the
// buttons too.
class MappingEditTable final : public EditTable {
public:
    explicit MappingEditTable(MappingTable& table) : table_(table) {}

    MappingTable& table() { return table_; }
    const EditState& editState() const override;
    int recordCount() const override { return table_.rowCount(); }
    void append() override { table_.insert(); }
    void post() override { table_.post(); }
    void cancel() override { table_.cancel(); }
    void deleteCurrent() override { table_.removeCurrentRow(); }

private:
    MappingTable& table_;
    mutable EditState state_;
};

// Rows whose MYOB code, trimmed, is empty: codes still waiting for their mapping.
bool isUnmapped(const MappingTable& table, int row);
int unmappedCount(const MappingTable& table);
// "12 of 140 cost centres not mapped"; noun is the plural of what the rows are.
QString unmappedSummary(const MappingTable& table, const QString& noun);

} // namespace tervano
