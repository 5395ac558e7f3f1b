// The table model over an in-memory table.

#include "support/WindowTestSupport.h"

#include "app/forms/MemTableModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tervano;

// The model works on the table passed to it: rows appended to the table show only after refresh,
// and edits made through the model reach the same table.
TEST(MemTableModel, ShowsAndWritesTheTableThroughItsFieldTypes) {
    MemTable table({{"Code", FieldType::String, 4}, {"Active", FieldType::Boolean, 2}});
    MemTableModel model(table);
    EXPECT_EQ(model.rowCount(), 0);
    table.appendRow();
    table.setValue(0, "Code", "A1");
    table.setValue(0, "Active", true);
    model.refresh();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Code");
    // Only one caption is given, so only column 0 is renamed and column 1 keeps its field name.
    model.setCaptions({"Tervano Code"});
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Tervano Code");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Active");
    EXPECT_EQ(model.index(0, 0).data().toString(), "A1");
    // A Boolean field is shown as a check state, not as text.
    EXPECT_EQ(model.index(0, 1).data(Qt::CheckStateRole), Qt::Checked);

    // Read-only until a column is made editable; then the value is stored as the field keeps it.
    EXPECT_FALSE(model.setData(model.index(0, 0), "B2"));
    model.setColumnEditable(0, true);
    model.setColumnEditable(1, true);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(model.index(0, 0), "LONGER"));
    // Code is a String field of size 4, so "LONGER" is stored cut to its first four characters.
    EXPECT_EQ(table.text(0, "Code"), "LONG");
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(table.value(0, "Active"), QVariant(false));
    // One dataChanged signal per accepted edit; the rejected edit came before the spy was set up.
    EXPECT_EQ(changed.count(), 2);
}
