// The progress grid's model over the run's rows.

#include "support/WindowTestSupport.h"

#include "app/window/ProgressGridModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tervano;

TEST(ProgressGridModel, FollowsTheRunsRowsAndHidesTheUnusedColumns) {
    ProgressGrid grid;
    ProgressGridModel model(grid);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    grid.appendModule("Sales Invoices", "101");
    grid.appendModule("Inventory", "101");
    // The model learns of the two appended rows only on refresh(), and the spy expects that one
    // refresh to raise a single rowsInserted signal covering both rows, not one signal for each
    // append.
    model.refresh();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(inserted.count(), 1);
    // Rows are changed in place with no refresh() before the reads below, so the test expects
    // data() to read the grid's current fields.
    grid.row(0).errorList = "first\nsecond";
    grid.row(0).processed = true;
    EXPECT_EQ(model.index(0, ColumnErrorList).data().toString(), "first\nsecond");
    EXPECT_EQ(model.index(0, ColumnComplete).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(model.index(1, ColumnComplete).data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_EQ(model.index(0, ColumnBatchNo).data().toString(), "101");
    grid.clear();
    model.refresh();
    EXPECT_EQ(model.rowCount(), 0);

    QStringList shown;
    // Only columns that shownByDefault() accepts are collected, so the expected list is exactly
    // the visible headers in column order.
    for (int column = 0; column < ProgressColumnCount; ++column) {
        if (ProgressGridModel::shownByDefault(column)) {
            shown << model.headerData(column, Qt::Horizontal).toString();
        }
    }
    EXPECT_EQ(shown, QStringList({"Module", "Records Processed", "Error Count", "Processed",
                                  "Batch No", "Error List"}));
}
