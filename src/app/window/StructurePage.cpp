/*
 * Builds the structure tab: a sorted field list, a sorted table list and a read-only grid side by
 * side, over a four-column panel of eight buttons. Data moves from the table list to the field
 * list on a click, and from the selected table to a select statement whose rows fill the grid
 * through a QSqlQueryModel. Each button that needs a selection reads it through selectedTable or
 * selectedField, which give an empty string when nothing is selected. Each request about the
 * company file goes through a fresh MYOBStructure over the shared connection. The last three
 * buttons run the callbacks in StructurePageActions, and an empty callback leaves its button
 * inert.
 */
#include "app/window/StructurePage.h"

#include "app/window/WindowDialogs.h"
#include "common/LinkError.h"
#include "diagnostics/BatchInspection.h"
#include "diagnostics/MYOBStructure.h"
#include "myob/MYOBConnection.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tervano {

StructurePage::StructurePage(MYOBConnection& myob, WindowDialogs& dialogs, QString linkFolder,
                             StructurePageActions actions, QWidget* parent)
    : QWidget(parent), myob_(myob), dialogs_(dialogs), linkFolder_(std::move(linkFolder)),
      actions_(std::move(actions)) {
    fieldList_ = new QListWidget;
    fieldList_->setObjectName(QStringLiteral("fieldList"));
    // With sorting on, names show in ascending order whatever order the driver gives them, and
    // saveFieldNames writes them in that shown order.
    fieldList_->setSortingEnabled(true);
    tableList_ = new QListWidget;
    tableList_->setObjectName(QStringLiteral("tableList"));
    tableList_->setSortingEnabled(true);
    // itemClicked fires only on a mouse click, so moving the selection with the keyboard does not
    // refresh the field list.
    connect(tableList_, &QListWidget::itemClicked, this, &StructurePage::tableClicked);
    // The model is parented to the page; the widgets are parented when the layouts below are set
    // on the page.
    rowsModel_ = new QSqlQueryModel(this);
    rowsView_ = new QTableView;
    rowsView_->setObjectName(QStringLiteral("tableRows"));
    rowsView_->setModel(rowsModel_);
    // The grid only displays rows, so no edit can ever reach the company file through it.
    rowsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Stretch factors 1, 1 and 3 give the grid three fifths of the width.
    auto* lists = new QHBoxLayout;
    lists->addWidget(fieldList_, 1);
    lists->addWidget(tableList_, 1);
    lists->addWidget(rowsView_, 3);

    buttonPanel_ = new QWidget;
    buttonPanel_->setObjectName(QStringLiteral("pnlStructureButtons"));
    auto* buttons = new QGridLayout(buttonPanel_);
    buttons->setContentsMargins(0, 0, 0, 0);
    const QList<QPushButton*> made = {
        addButton(QStringLiteral("btnGetTables"), QStringLiteral("Get Tables"),
                  &StructurePage::listTables),
        addButton(QStringLiteral("btnViewTable"), QStringLiteral("View Selected Table"),
                  &StructurePage::viewTable),
        addButton(QStringLiteral("btnFieldSize"), QStringLiteral("Size and Type of field ?"),
                  &StructurePage::showFieldSize),
        addButton(QStringLiteral("btnClip"), QStringLiteral("Clip"), &StructurePage::copyFieldName),
    };
    // The callback is captured by value and checked at click time, so an unset action in
    // StructurePageActions leaves its button doing nothing instead of throwing
    // std::bad_function_call.
    const auto actionButton = [this](const QString& name, const QString& text,
                                     const std::function<void()>& action) {
        auto* button = new QPushButton(text);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, [action] {
            if (action) {
                action();
            }
        });
        return button;
    };
    QList<QPushButton*> all = made;
    all << actionButton(QStringLiteral("btnSaveFieldNames"), QStringLiteral("Save Field Names"),
                        [this] { saveFieldNames(); })
        << actionButton(QStringLiteral("btnFillTempDB"), QStringLiteral("Fill Temp DB"),
                        actions_.fillTempDb)
        << actionButton(QStringLiteral("btnCVSJ"), QStringLiteral("CVS-J"),
                        actions_.matchFileJournals)
        << actionButton(QStringLiteral("btnCVSP"), QStringLiteral("CVS-P"),
                        actions_.matchFilePurchases);
    // Buttons fill a grid four wide in list order: index i goes to row i / 4, column i % 4, so
    // Fill Temp DB at index 5 lands on row 1, column 1.
    for (qsizetype i = 0; i < all.size(); ++i) {
        buttons->addWidget(all.at(i), static_cast<int>(i / 4), static_cast<int>(i % 4));
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(buttonPanel_);
}

QPushButton* StructurePage::addButton(const QString& name, const QString& text,
                                      void (StructurePage::*handler)()) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

// currentItem can survive after its selection is cleared, so isSelected is checked too; an empty
// string stands for no selection.
QString StructurePage::selectedTable() const {
    const QListWidgetItem* item = tableList_->currentItem();
    return item != nullptr && item->isSelected() ? item->text() : QString();
}

QString StructurePage::selectedField() const {
    const QListWidgetItem* item = fieldList_->currentItem();
    return item != nullptr && item->isSelected() ? item->text() : QString();
}

void StructurePage::listTables() {
    // The list is replaced whole, so a second Get Tables leaves no stale names.
    tableList_->clear();
    tableList_->addItems(MYOBStructure(myob_).tableNames());
}

void StructurePage::tableClicked() {
    // With the connection closed the field list is left as it was.
    if (!myob_.isOpen()) {
        return;
    }
    fieldList_->clear();
    fieldList_->addItems(MYOBStructure(myob_).fieldNames(selectedTable()));
}

void StructurePage::viewTable() {
    const QString statement = MYOBStructure(myob_).selectStatement(selectedTable());
    if (statement.isEmpty()) {
        return; // no table selected: nothing to show
    }
    // The model fetches rows as the grid scrolls to them, so a large table is never read
    // whole.
    rowsModel_->setQuery(QSqlQuery(statement, myob_.database()));
    // A failed query leaves the grid empty and shows the driver's message.
    if (rowsModel_->lastError().isValid()) {
        dialogs_.error(this, rowsModel_->lastError().text());
    }
}

void StructurePage::showFieldSize() {
    const QString field = selectedField();
    if (field.isEmpty()) {
        return;
    }
    // The grid is refreshed first so it shows the table the field belongs to while the size box is
    // open.
    viewTable();
    const QString text = MYOBStructure(myob_).sizeAndType(selectedTable(), field);
    if (!text.isEmpty()) {
        dialogs_.information(this, text);
    }
}

void StructurePage::copyFieldName() {
    const QString field = selectedField();
    if (!field.isEmpty()) {
        QApplication::clipboard()->setText(field);
    }
}

// Writes every name in the field list, in its shown order, one per line to FieldNames.txt in the
// link folder. A LinkError is shown to the user, and the empty return then tells the caller
// nothing was written.
QString StructurePage::saveFieldNames() {
    QStringList names;
    for (int i = 0; i < fieldList_->count(); ++i) {
        names.append(fieldList_->item(i)->text());
    }
    const QString path = QDir(linkFolder_).filePath(QStringLiteral("FieldNames.txt"));
    try {
        writeTextLines(path, names);
    } catch (const LinkError& error) {
        dialogs_.error(this, error.message());
        return {};
    }
    return path;
}

} // namespace tervano
