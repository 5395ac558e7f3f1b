// The record buttons' states as the edit state of a mapping table gives them.

#include "app/EditState.h"

#include <gtest/gtest.h>

using namespace tervano;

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
    inserting.endEdit();
    EXPECT_EQ(inserting.mode(), EditMode::Browse);
}
