#pragma once

#include "app/MappingCodeCheck.h"
#include "app/MappingEditTable.h"
#include "mapping/MappingLookups.h"

#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tervano {

class CodeMapping;
class LinkSession;
class MemTableModel;
class LookupDialog;
class WindowDialogs;

// Paints a small lookup button at the right end of every cell and reports its clicks; typed
// values (where a column takes them) are kept to the field's length.
class LookupButtonDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The button's place in a cell.
    static QRect buttonRect(const QRect& cell);

    void setMaxLengths(QList<int> lengths) { maxLengths_ = std::move(lengths); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

Q_SIGNALS:
    void lookupRequested(const QModelIndex& index);

private:
    QList<int> maxLengths_;
};

// The marks of a mapping grid: rows without a MYOB code are tinted and counted, MYOB codes
// that MYOB would refuse are tinted with the reason as their tooltip, and "only unmapped" hides
// the other rows. The table's own order stays; the user cannot sort.
class MappingMarksModel final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    static const QColor kUnmappedColour;
    static const QColor kRefusedColour;

    // problem(sourceRow, column): why MYOB would refuse the cell's code, or empty.
    MappingMarksModel(const MappingTable& table, std::function<QString(int, int)> problem,
                      QObject* parent = nullptr);

    void setOnlyUnmapped(bool only);
    bool onlyUnmapped() const { return onlyUnmapped_; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const MappingTable& table_;
    std::function<QString(int, int)> problem_;
    bool onlyUnmapped_ = false;
};

// The "Mapping" tab: the account and tax code mappings (and the hidden terms page) in grids
// with record buttons, lookups, marks and CSV import and export.
class MappingPage final : public QWidget {
    Q_OBJECT
public:
    enum Page { PageAccounts, PageTaxCodes, PageTerms };

    MappingPage(LinkSession& session, WindowDialogs& dialogs, QWidget* parent = nullptr);
    ~MappingPage() override;

    // Entering the tab: lists every exported cost centre, shows the job column by UseJobNo,
    // checks the mapped codes against MYOB when it is connected, and shows Accounts.
    void enter();
    // Refills the grids from the tables (after the record buttons or a reload).
    void refresh();
    // Posts an edit left open; false (with the error shown) when it could not be saved.
    bool postOpenEdit();

    EditTable* currentEditTable();
    int currentPage() const;
    QTabWidget* mappingTabs() const { return mappingTabs_; }
    QTableView* grid(Page page) const;
    MappingMarksModel* marks(Page page) const;
    QLabel* summary(Page page) const;
    // Whether MYOB's codes were read on entering.
    bool codesChecked() const { return codeCheck_.hasCatalogue(); }

    // The cell's lookup, as its button and F3 run it.
    void lookupCell(Page page, const QModelIndex& gridIndex);
    void exportCsv(Page page);
    // Asks for the file, then imports it.
    void importCsv(Page page);
    void importCsvFile(Page page, const QString& path);
    MappingTable& table(Page page) const;
    // Where the CSV files are offered first: the link folder.
    QString linkFolder() const;

Q_SIGNALS:
    // The visible sub-page changed: the record buttons act on another table.
    void editTableChanged();
    // A table's edit state or rows changed through the page.
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Grid;

    Grid& makeGrid(Page page, MappingTable& table, const QString& noun,
                   const QStringList& captions);
    Grid& gridOf(Page page) const;
    QString problem(Page page, int row, int column) const;
    void applyLookup(Grid& grid, int sourceRow, int column);
    void applyTermsLookup(Grid& grid, int sourceRow);
    void rowLeft(Grid& grid, int sourceRow);
    void refreshGrid(Grid& grid);

    LinkSession& session_;
    WindowDialogs& dialogs_;
    QTabWidget* mappingTabs_ = nullptr;
    std::vector<std::unique_ptr<Grid>> grids_;
    MappingCodeCheck codeCheck_;
};

} // namespace tervano
