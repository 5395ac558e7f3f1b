#pragma once

#include <QObject>
#include <functional>

class QAction;
class QKeySequence;
class QPushButton;
class QWidget;

namespace tervano {

class EditTable;
class WindowDialogs;

// What the window does around the record buttons' work on a table.
struct RecordButtonHooks {
    // Asked before the table's row is saved; false leaves it in edit.
    std::function<bool(const EditTable& table)> confirmSave;
    // After the table's row was saved (or its save refused), or its edit cancelled.
    std::function<void(const EditTable& table)> saved;
    std::function<void(const EditTable& table)> cancelled;
    // After any of the buttons acted on the table, before they show its new state.
    std::function<void()> acted;
};

// Add, Save, Cancel and Delete for the table the current tab edits (the settings or a mapping
// grid): the window's actions with their shortcuts, a panel with a button for each, and
// their enabled state as the table's edit state and the running state allow.
class RecordButtons final : public QObject {
public:
    // The actions belong to window, whose shortcuts they are and over which dialogs show.
    RecordButtons(QWidget* window, WindowDialogs& dialogs, RecordButtonHooks hooks);

    // The buttons, for the window's button column.
    QWidget* panel() const { return panel_; }

    // The table the buttons act on; none on a tab that edits nothing.
    EditTable* table() const { return table_; }
    void setTable(EditTable* table);
    // Nothing may change the settings or reopen the links under a running statement.
    void setLocked(bool locked);
    // Rows of the settings are neither added nor deleted.
    void showAddAndDelete(bool shown);
    // The buttons as the table's edit state allows now.
    void updateState();

    void addRecord();
    void saveRecord();
    void cancelEdit();
    void deleteRecord();

private:
    QAction* makeAction(const QString& name, const QString& text, const QKeySequence& key,
                        void (RecordButtons::*handler)());
    QPushButton* makeButton(QAction* action);
    void acted();

    QWidget* window_;
    WindowDialogs& dialogs_;
    RecordButtonHooks hooks_;
    EditTable* table_ = nullptr;
    bool locked_ = false;
    QAction* addAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* cancelAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QWidget* panel_ = nullptr;
};

} // namespace tervano
