#pragma once

namespace tervano {

// The data-set states that drive the record buttons.
enum class EditMode { Browse, Edit, Insert };

// Which record buttons may be pressed.
struct RecordButtonStates {
    bool add = true;
    bool save = false;
    bool cancel = false;
    bool del = false;

    bool operator==(const RecordButtonStates&) const = default;
};

// The edit state of one table that record buttons act on: browsing, editing the current row or
// inserting a new one. The settings record and the mapping grids each keep one; the buttons
// follow from it and from the number of rows, never from what widgets happen to show.
class EditState {
public:
    EditMode mode() const { return mode_; }
    bool editing() const { return mode_ != EditMode::Browse; }

    void beginEdit() {
        if (mode_ == EditMode::Browse) {
            mode_ = EditMode::Edit;
        }
    }
    void beginInsert() { mode_ = EditMode::Insert; }
    // After a post or a cancel.
    void endEdit() { mode_ = EditMode::Browse; }

    // Browse: "Add" on, "Save" and "Cancel" off, "Delete" only with a row to delete. Editing
    // or inserting: "Save" and "Cancel" on, "Add" and "Delete" off.
    RecordButtonStates buttons(int rowCount) const {
        if (editing()) {
            return {false, true, true, false};
        }
        return {true, false, false, rowCount > 0};
    }

private:
    EditMode mode_ = EditMode::Browse;
};

// A table the record buttons act on (the current edit table): the settings record now, the
// mapping tables later.
class EditTable {
public:
    virtual ~EditTable() = default;
    virtual const EditState& editState() const = 0;
    virtual int recordCount() const = 0;
    // "Add": a new record, edit begins on it.
    virtual void append() = 0;
    // "Save": normalise and store. Throws LinkError when the store fails.
    virtual void post() = 0;
    // "Cancel": drop the pending changes.
    virtual void cancel() = 0;
    // "Delete" after the user confirmed: removes the current record.
    virtual void deleteCurrent() = 0;
};

} // namespace tervano
