#pragma once

#include "tablefile/MemTable.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;

namespace tervano {

class MemTableModel;
class MYOBConnection;
struct LookupRequest;

// The list a mapping cell's lookup offers, either one of the ERP's lookup tables
// or the rows of a MYOB statement. Read-only; typing searches the current column, a double
// click or Enter chooses the row, Escape closes without a choice.
class LookupDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LookupDialog(const QString& caption, QWidget* parent = nullptr);
    ~LookupDialog() override;

    // Lists one of the ERP's lookup tables, which lives elsewhere; its hidden record number
    // counts as the first field position of the column lists.
    void listTable(const MemTable& table);
    // Lists rows the dialog keeps (a MYOB statement's); positions start at their first field.
    void listRows(MemTable rows);
    // BuildLookupColumns: hides the columns whose ColumnSpec item is "F", captions them from
    // Captions, and widens the dialog to the columns (within its limits). Only once.
    void buildLookupColumns(const QString& columnSpec, const QString& captions);
    void setKeyFieldNames(const QString& names) { keyFieldNames_ = names; }
    const QString& keyFieldNames() const { return keyFieldNames_; }

    // The ReturnField value of the current row, as text; null without a row.
    QString currentValue(const QString& returnField) const;
    QTableView* grid() const { return grid_; }
    const MemTable* listed() const { return listed_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setModelFor(const MemTable& table);

    QTableView* grid_ = nullptr;
    QLabel* footer_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    MemTableModel* model_ = nullptr;
    MemTable ownRows_;
    const MemTable* listed_ = nullptr;
    bool recordNumberFirst_ = false;
    bool columnsBuilt_ = false;
    QString keyFieldNames_;
};

// Where a lookup runs: the window it shows over, the MYOB connection of MYOB statements, and
// how a statement MYOB refuses is reported.
struct LookupEnvironment {
    QWidget* parent = nullptr;
    MYOBConnection* connection = nullptr;
    std::function<void(const QString&)> showError;
};

// ShowLookup: lists MemTable when given, else the rows of Statement when not blank, else of
// "Select FieldList from TableName" with OrderBy; shows the dialog modally and, when it closes
// with OK on a row, sets Result to that row's ReturnField value and returns true. Result stays
// as it was otherwise, also when MYOB refuses the statement (its message is shown). The dialog
// is released in every case.
bool showLookup(const LookupEnvironment& environment, const QString& tableName,
                const QString& fieldList, const QString& columnSpec, const QString& captions,
                const QString& returnField, const QString& keyField, const QString& caption,
                const MemTable* memTable, const QString& orderBy, const QString& statement,
                QString& result);

// The same with the arguments of one of the mapping page's lookups.
bool showLookup(const LookupEnvironment& environment, const LookupRequest& request,
                const MemTable* table, QString& result);

} // namespace tervano
