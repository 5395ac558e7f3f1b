#pragma once

#include <QWidget>
#include <functional>

class QListWidget;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace tervano {

class MYOBConnection;
class WindowDialogs;

// The buttons of the structure tab that act beyond the company file's structure.
struct StructurePageActions {
    std::function<void()> fillTempDb;
    std::function<void()> matchFileJournals;
    std::function<void()> matchFilePurchases;
};

// "MYOB Structure (Temp)": the company file's tables and fields as the driver lists them, a
// grid over the chosen table, and the developer's dump buttons. What a button needs a
// selection for does nothing, quietly, while nothing is selected.
class StructurePage final : public QWidget {
    Q_OBJECT
public:
    StructurePage(MYOBConnection& myob, WindowDialogs& dialogs, QString linkFolder,
                  StructurePageActions actions, QWidget* parent = nullptr);

    void listTables();
    void tableClicked();
    void viewTable();
    void showFieldSize();
    void copyFieldName();
    // Returns the file written (empty when nothing was written).
    QString saveFieldNames();

    QListWidget* tableList() const { return tableList_; }
    QListWidget* fieldList() const { return fieldList_; }
    QTableView* grid() const { return rowsView_; }

private:
    QPushButton* addButton(const QString& name, const QString& text,
                           void (StructurePage::*handler)());
    QString selectedTable() const;
    QString selectedField() const;

    MYOBConnection& myob_;
    WindowDialogs& dialogs_;
    QString linkFolder_;
    StructurePageActions actions_;
    QListWidget* fieldList_ = nullptr;
    QListWidget* tableList_ = nullptr;
    QTableView* rowsView_ = nullptr;
    QSqlQueryModel* rowsModel_ = nullptr;
    QWidget* buttonPanel_ = nullptr;
};

} // namespace tervano
