/*
 * Builds four window-level actions (Add, Save, Cancel, Delete) and a vertical panel of push
 * buttons that only trigger them and copy their enabled and visible state. Every action works on
 * the EditTable given to setTable, and all are disabled while no table is set or while locked.
 * Each handler calls the table, shows any LinkError through the dialogs, runs its optional hooks,
 * and ends in acted, which calls the acted hook and then recomputes the enabled states from the
 * table's edit state.
 */
#include "app/window/RecordButtons.h"

#include "app/EditState.h"
#include "app/window/WindowDialogs.h"
#include "common/LinkError.h"

#include <QAction>
#include <QKeySequence>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace tervano {

RecordButtons::RecordButtons(QWidget* window, WindowDialogs& dialogs, RecordButtonHooks hooks)
    : QObject(window), window_(window), dialogs_(dialogs), hooks_(std::move(hooks)) {
    addAction_ =
        makeAction(QStringLiteral("acAdd"), QStringLiteral("&Add"), {}, &RecordButtons::addRecord);
    saveAction_ = makeAction(QStringLiteral("acSave"), QStringLiteral("&Save"),
                             QKeySequence(Qt::CTRL | Qt::Key_S), &RecordButtons::saveRecord);
    cancelAction_ = makeAction(QStringLiteral("acCancel"), QStringLiteral("Canc&el"),
                               QKeySequence(Qt::Key_Escape), &RecordButtons::cancelEdit);
    deleteAction_ = makeAction(QStringLiteral("acDelete"), QStringLiteral("&Delete"), {},
                               &RecordButtons::deleteRecord);
    panel_ = new QWidget;
    panel_->setObjectName(QStringLiteral("pnlDBButtons"));
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 12, 0, 0);
    for (QAction* action : {addAction_, saveAction_, cancelAction_, deleteAction_}) {
        layout->addWidget(makeButton(action));
    }
}

QAction* RecordButtons::makeAction(const QString& name, const QString& text,
                                   const QKeySequence& key, void (RecordButtons::*handler)()) {
    auto* action = new QAction(text, window_);
    action->setObjectName(name);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // Window-wide context: the shortcut fires anywhere in the window the action is added to.
        // The tooltip drops the ampersand and adds the native key text, for example "Save
        // (Ctrl+S)".
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(QString(text).remove(QLatin1Char('&')) + QStringLiteral(" (") +
                           key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    connect(action, &QAction::triggered, this, handler);
    window_->addAction(action);
    return action;
}

QPushButton* RecordButtons::makeButton(QAction* action) {
    auto* button = new QPushButton(action->text());
    // The button's name follows the action's: "acSave" becomes "btnSave" by dropping the first two
    // characters.
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(2));
    button->setToolTip(action->toolTip());
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    auto sync = [button, action] {
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    connect(action, &QAction::changed, button, sync);
    // Run once now so the button starts in the action's state, then on every change of the action.
    sync();
    return button;
}

void RecordButtons::setTable(EditTable* table) {
    table_ = table;
    updateState();
}

void RecordButtons::setLocked(bool locked) {
    locked_ = locked;
    updateState();
}

void RecordButtons::showAddAndDelete(bool shown) {
    addAction_->setVisible(shown);
    deleteAction_->setVisible(shown);
}

void RecordButtons::updateState() {
    if (!table_ || locked_) {
        for (QAction* action : {addAction_, saveAction_, cancelAction_, deleteAction_}) {
            action->setEnabled(false);
        }
        return;
    }
    // The edit state decides all four buttons, given the table's record count.
    const RecordButtonStates states = table_->editState().buttons(table_->recordCount());
    addAction_->setEnabled(states.add);
    saveAction_->setEnabled(states.save);
    cancelAction_->setEnabled(states.cancel);
    deleteAction_->setEnabled(states.del);
}

void RecordButtons::acted() {
    if (hooks_.acted) {
        hooks_.acted();
    }
    updateState();
}

void RecordButtons::addRecord() {
    // The handlers re-check the table, lock and state themselves; Add is checked with a record
    // count of 0.
    if (table_ && !locked_ && table_->editState().buttons(0).add) {
        try {
            table_->append();
        } catch (const LinkError& error) {
            dialogs_.error(window_, error.message());
        }
        acted();
    }
}

void RecordButtons::saveRecord() {
    if (!table_ || locked_ || !table_->editState().editing()) {
        return;
    }
    // A confirmSave hook that answers false aborts the save with no post and no acted.
    if (hooks_.confirmSave && !hooks_.confirmSave(*table_)) {
        return;
    }
    try {
        table_->post();
    } catch (const LinkError& error) {
        dialogs_.error(window_, error.message());
    }
    // The saved hook and acted run whether or not post threw.
    if (hooks_.saved) {
        hooks_.saved(*table_);
    }
    acted();
}

void RecordButtons::cancelEdit() {
    if (!table_ || locked_ || !table_->editState().editing()) {
        return;
    }
    table_->cancel();
    if (hooks_.cancelled) {
        hooks_.cancelled(*table_);
    }
    acted();
}

void RecordButtons::deleteRecord() {
    if (!table_ || locked_ || !table_->editState().buttons(table_->recordCount()).del) {
        return;
    }
    if (dialogs_.question(window_,
                          QStringLiteral("Are you sure you wish to delete this Record?"))) {
        try {
            table_->deleteCurrent();
        } catch (const LinkError& error) {
            dialogs_.error(window_, error.message());
        }
    }
    // acted runs even when the user declines the deletion.
    acted();
}

} // namespace tervano
