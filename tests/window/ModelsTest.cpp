// The window's pieces below the widgets: the record-button states of the edit state, the
// table model over an in-memory table, the progress grid's model, and the connection test's
// plain-words answers against the stand-in driver.

#include "WindowTestSupport.h"

#include "app/EditState.h"
#include "app/MYOBConnectionCheck.h"
#include "app/forms/MemTableModel.h"
#include "app/window/ProgressGridModel.h"
#include "myob/MYOBDrivers.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tervano;

// Browse always allows adding and allows deleting only when there are rows. Edit and Insert allow
// only save and cancel, whatever the row count.
TEST(EditState, RecordButtonsFollowTheStateAndTheRowCount) {
    const struct {
        EditMode mode;
        int rows;
        RecordButtonStates expected; // add, save, cancel, delete
    } cases[] = {
        {EditMode::Browse, 0, {true, false, false, false}},
        {EditMode::Browse, 2, {true, false, false, true}},
        {EditMode::Edit, 2, {false, true, true, false}},
        {EditMode::Insert, 0, {false, true, true, false}},
    };
    for (const auto& c : cases) {
        EditState state;
        // A fresh EditState starts in Browse, so only Edit and Insert need a call to reach them.
        if (c.mode == EditMode::Edit) {
            state.beginEdit();
        } else if (c.mode == EditMode::Insert) {
            state.beginInsert();
        }
        EXPECT_EQ(state.mode(), c.mode);
        EXPECT_TRUE(state.buttons(c.rows) == c.expected)
            << static_cast<int>(c.mode) << " rows " << c.rows;
    }
    EditState inserting;
    inserting.beginInsert();
    inserting.beginEdit(); // an insert stays an insert until posted
    EXPECT_EQ(inserting.mode(), EditMode::Insert);
    // endEdit ends the insert and returns to Browse.
    inserting.endEdit();
    EXPECT_EQ(inserting.mode(), EditMode::Browse);
}

TEST(MemTableModel, ShowsAndWritesTheTableThroughItsFieldTypes) {
    // Code holds at most 4 characters, so the later write of "LONGER" is stored as "LONG".
    MemTable table({{"Code", FieldType::String, 4}, {"Active", FieldType::Boolean, 2}});
    MemTableModel model(table);
    EXPECT_EQ(model.rowCount(), 0);
    table.appendRow();
    table.setValue(0, "Code", "A1");
    table.setValue(0, "Active", true);
    // Rows appended to the table appear in the model only after refresh.
    model.refresh();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Code");
    // Captions replace headers by position: the single caption renames column 0, and column 1
    // keeps its field name.
    model.setCaptions({"Tervano Code"});
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Tervano Code");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Active");
    EXPECT_EQ(model.index(0, 0).data().toString(), "A1");
    // Boolean fields show as a check state rather than as text.
    EXPECT_EQ(model.index(0, 1).data(Qt::CheckStateRole), Qt::Checked);

    // Read-only until a column is made editable; then the value is stored as the field keeps it.
    EXPECT_FALSE(model.setData(model.index(0, 0), "B2"));
    model.setColumnEditable(0, true);
    model.setColumnEditable(1, true);
    // Each accepted write must emit dataChanged once: two writes, two signals. The rejected write
    // came before the spy existed.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(model.index(0, 0), "LONGER"));
    EXPECT_EQ(table.text(0, "Code"), "LONG");
    // Boolean columns take writes through CheckStateRole, and Unchecked is stored as false.
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(table.value(0, "Active"), QVariant(false));
    EXPECT_EQ(changed.count(), 2);
}

TEST(ProgressGridModel, FollowsTheRunsRowsAndHidesTheUnusedColumns) {
    ProgressGrid grid;
    ProgressGridModel model(grid);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Both modules, appended before a single refresh, arrive as one rowsInserted.
    grid.appendModule("Sales Invoices", "101");
    grid.appendModule("Inventory", "101");
    model.refresh();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(inserted.count(), 1);
    // Rows edited in the grid itself are read live by the model, without a refresh.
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
    // Only the columns marked shownByDefault are collected; the rest of the ProgressColumnCount
    // columns stay hidden.
    for (int column = 0; column < ProgressColumnCount; ++column) {
        if (ProgressGridModel::shownByDefault(column)) {
            shown << model.headerData(column, Qt::Horizontal).toString();
        }
    }
    EXPECT_EQ(shown, QStringList({"Module", "Records Processed", "Error Count", "Processed",
                                  "Batch No", "Error List"}));
}

TEST(ConnectionTest, SaysInPlainWordsWhatStopsTheConnection) {
    test::WindowDemoFolder folder;
    const QString driver = "MYOB ODBC Driver (stand-in)";
    // The demo folder's driver setup must list exactly this one driver.
    const QStringList installed = listMYOBDrivers();
    ASSERT_EQ(installed, QStringList{driver});
    // A working connection, using the demo company file and an empty password. Each failing case
    // below changes one field of it.
    const MYOBConnectionSettings good{
        driver, folder.file("demo.myo"), "/opt/myob/myob.exe", "Administrator", "", "NONET"};
    const struct {
        const char* name;
        MYOBConnectionSettings settings;
        const char* expected;
    } cases[] = {
        {"no such driver",
         {"Other Driver", good.companyFile, good.myobApp, good.userName, "", "NONET"},
         "No MYOB ODBC driver named \"Other Driver\" is installed"},
        {"company file missing",
         {driver, folder.file("gone.myo"), good.myobApp, good.userName, "", "NONET"},
         "was not found"},
        {"wrong password",
         {driver, good.companyFile, good.myobApp, good.userName, "wrong", "NONET"},
         "did not accept the user name or password"},
    };
    for (const auto& c : cases) {
        // Each failure must come back not opened, with a message containing the expected words.
        // Matching with contains leaves the rest of the wording free.
        const MYOBConnectionCheck result = checkMYOBConnection(c.settings, folder.dir(), installed);
        EXPECT_FALSE(result.opened) << c.name;
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.expected)))
            << c.name << ": " << result.message.toStdString();
    }

    const MYOBConnectionCheck opened = checkMYOBConnection(good, folder.dir(), installed);
    EXPECT_TRUE(opened.opened) << opened.message.toStdString();
    // The demo file is expected to report edition 0.
    EXPECT_EQ(opened.edition, 0);
    EXPECT_TRUE(opened.message.contains("was opened (MYOB edition 0"))
        << opened.message.toStdString();

    // Removing the link database file alone must turn the good connection into a failure whose
    // message names that database.
    ASSERT_TRUE(QFile::remove(folder.file("zudavo.fdb")));
    const MYOBConnectionCheck noDatabase = checkMYOBConnection(good, folder.dir(), installed);
    EXPECT_FALSE(noDatabase.opened);
    EXPECT_TRUE(noDatabase.message.contains("accounting link database"))
        << noDatabase.message.toStdString();
}
