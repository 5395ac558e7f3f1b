/*
 * Shows the three code mappings (cost centres, tax codes and credit terms) in side tabs, each
 * built by makeGrid as a MemTableModel over its MappingTable, wrapped by a MappingMarksModel proxy
 * that colours and can hide rows, and drawn through a LookupButtonDelegate that puts a lookup
 * button in every cell. Typed values, lookups and CSV imports all write into the table's current
 * row, and any open edit is posted before the row, tab or filter changes or a file is exported or
 * imported. After each change refreshGrid reloads the model, puts the current cell back and
 * rewrites the summary line, and edited is emitted. enter should run before the page is used, as
 * it seeds the cost centre rows and reads the MYOB code catalogue that problem checks against.
 */
#include "app/window/MappingPage.h"

#include "app/LinkSession.h"
#include "app/MYOBTerms.h"
#include "app/MappingCsvFile.h"
#include "app/forms/ImportPreviewDialog.h"
#include "app/forms/LookupDialog.h"
#include "app/forms/MemTableModel.h"
#include "app/window/WindowDialogs.h"
#include "common/LinkError.h"
#include "common/TextHelpers.h"
#include "mapping/MappingTable.h"
#include "tablefile/TableFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tervano {

namespace {

// The MYOB Job column of the accounts grid: the only column there that takes typed values outside
// full debug, and hidden by enter when job numbers are not in use.
constexpr int kJobColumn = 2;

} // namespace

// ---------------------------------------------------------------- LookupButtonDelegate

QRect LookupButtonDelegate::buttonRect(const QRect& cell) {
    // The button is as wide as the cell is high plus two, capped at 22 pixels: an 18-pixel cell
    // gives width 20, so the rect starts at right - 19 and is 19 wide and 16 high, leaving a
    // one-pixel margin on each side.
    const int width = std::min(cell.height() + 2, 22);
    return {cell.right() - width + 1, cell.top() + 1, width - 1, cell.height() - 2};
}

void LookupButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The mark colour is painted over the whole cell, the strip under the button included, because
    // the base paint below only covers the narrowed rect; selected cells keep the selection
    // highlight instead.
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QColor>() && !(option.state & QStyle::State_Selected)) {
        painter->fillRect(option.rect, background.value<QColor>());
    }
    QStyleOptionViewItem text = option;
    const QRect button = buttonRect(option.rect);
    // Text and selection stop one pixel short of the button so neither runs under it.
    text.rect.setRight(button.left() - 1);
    QStyledItemDelegate::paint(painter, text, index);

    QStyleOptionButton look;
    look.rect = button;
    look.text = QStringLiteral("\u2026");
    look.state = QStyle::State_Enabled | QStyle::State_Raised;
    // Without a widget in the option the application style draws the button.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &look, painter, option.widget);
}

QWidget* LookupButtonDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A column gets a length limit only when its entry in maxLengths_ is above zero; non-string
    // fields are given 0, and columns past the list have no limit.
    if (auto* line = qobject_cast<QLineEdit*>(editor);
        line && index.column() < maxLengths_.size() && maxLengths_.at(index.column()) > 0) {
        line->setMaxLength(maxLengths_.at(index.column()));
    }
    return editor;
}

void LookupButtonDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const {
    // The editor is narrowed like the text, so the button stays visible and clickable while the
    // cell is being edited.
    QRect area = option.rect;
    area.setRight(buttonRect(option.rect).left() - 1);
    editor->setGeometry(area);
}

bool LookupButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    // Only a left-button release inside the button rect asks for a lookup; the event is consumed
    // so the base class does not also react to it, and any other event takes the normal path,
    // editing included.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            buttonRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT lookupRequested(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---------------------------------------------------------------- MappingMarksModel

const QColor MappingMarksModel::kUnmappedColour(255, 243, 196);
// data gives the refused colour priority over the unmapped colour, so a row that is both shows as
// refused.
const QColor MappingMarksModel::kRefusedColour(255, 205, 205);

MappingMarksModel::MappingMarksModel(const MappingTable& table,
                                     std::function<QString(int, int)> problem, QObject* parent)
    : QSortFilterProxyModel(parent), table_(table), problem_(std::move(problem)) {
    // With dynamic filtering off, the proxy does not re-filter when a cell changes: a row that
    // gets its code under "only unmapped" stays until refreshGrid or setOnlyUnmapped filters
    // again.
    setDynamicSortFilter(false);
}

void MappingMarksModel::setOnlyUnmapped(bool only) {
    onlyUnmapped_ = only;
    invalidateFilter();
}

QVariant MappingMarksModel::data(const QModelIndex& index, int role) const {
    // Only the background and tooltip roles are replaced; every other role comes from the source
    // model unchanged.
    if (!index.isValid() || (role != Qt::BackgroundRole && role != Qt::ToolTipRole)) {
        return QSortFilterProxyModel::data(index, role);
    }
    const int row = mapToSource(index).row();
    const int column = index.column();
    // A proxy row that maps outside the table gets no mark rather than being read out of range.
    if (row < 0 || row >= table_.rowCount()) {
        return {};
    }
    // A non-empty problem from the check marks the cell as refused, and its text becomes the
    // tooltip.
    const QString problem = problem_ ? problem_(row, column) : QString();
    if (!problem.isEmpty()) {
        return role == Qt::BackgroundRole ? QVariant(kRefusedColour) : QVariant(problem);
    }
    if (isUnmapped(table_, row)) {
        if (role == Qt::BackgroundRole) {
            return kUnmappedColour;
        }
        // QList::value returns an empty field for a column past the list, so such a column never
        // matches the MYOB code field; only that column gets the unmapped tooltip.
        return table_.table().fields().value(column).name == MappingTable::kMYOBCodeField
                   ? QVariant(QStringLiteral("Not mapped yet: choose its MYOB code"))
                   : QVariant();
    }
    return {};
}

bool MappingMarksModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (!onlyUnmapped_) {
        return true;
    }
    // The row being edited stays in view until it is saved or cancelled: its new code is
    // seen, and Cancel or Esc undoes it where it is.
    const bool edited = (table_.state() == MappingTable::State::Edit ||
                         table_.state() == MappingTable::State::Insert) &&
                        sourceRow == table_.currentRow();
    // With the filter on, row 3 being edited stays in view even once its code is filled in, while
    // row 4 shows only if it is still unmapped; rows past the table's end are always dropped.
    return sourceRow < table_.rowCount() && (edited || isUnmapped(table_, sourceRow));
}

// ---------------------------------------------------------------- MappingPage

struct MappingPage::Grid {
    // editTable wraps the same MappingTable and is what currentEditTable hands out; lastColumn is
    // the cell column that refreshGrid puts back and that a lookup uses when it has no cell;
    // syncing is set while refreshGrid moves the current index itself, so the selection handler
    // does not take it for the user leaving a row.
    Grid(Page p, MappingTable& t, QString n)
        : page(p), table(t), editTable(t), noun(std::move(n)) {}

    Page page;
    MappingTable& table;
    MappingEditTable editTable;
    QString noun;
    MemTableModel* model = nullptr;
    MappingMarksModel* marks = nullptr;
    LookupButtonDelegate* delegate = nullptr;
    QTableView* view = nullptr;
    QLabel* summary = nullptr;
    QCheckBox* onlyUnmapped = nullptr;
    int lastColumn = 0;
    bool syncing = false;
};

MappingPage::MappingPage(LinkSession& session, WindowDialogs& dialogs, QWidget* parent)
    : QWidget(parent), session_(session), dialogs_(dialogs) {
    setObjectName(QStringLiteral("tsMapping"));
    mappingTabs_ = new QTabWidget;
    mappingTabs_->setObjectName(QStringLiteral("pcMapping"));
    mappingTabs_->setTabPosition(QTabWidget::West);

    CodeMapping& mapping = session_.mapping();
    // The grids are made in Page order because gridOf indexes grids_ by page number, and kNames
    // and kTitles are indexed the same way; adding a page means keeping all three in step.
    makeGrid(
        PageAccounts, mapping.accounts(), QStringLiteral("cost centres"),
        {QStringLiteral("Tervano Code"), QStringLiteral("MYOB Code"), QStringLiteral("MYOB Job")});
    makeGrid(PageTaxCodes, mapping.taxCodes(), QStringLiteral("tax codes"),
             {QStringLiteral("Tervano Code"), QStringLiteral("MYOB Code")});
    makeGrid(
        PageTerms, mapping.terms(), QStringLiteral("credit terms"),
        {QStringLiteral("Tervano Code"), QStringLiteral("MYOB Code"), QStringLiteral("TermsID")});
    // The terms mapping is kept for its files, but no posting reads it.
    mappingTabs_->setTabVisible(PageTerms, false);
    // Any tab change posts an open edit on any grid and tells listeners that currentEditTable now
    // points at another grid.
    connect(mappingTabs_, &QTabWidget::currentChanged, this, [this] {
        postOpenEdit();
        Q_EMIT editTableChanged();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mappingTabs_);
}

MappingPage::~MappingPage() = default;

MappingPage::Grid& MappingPage::makeGrid(Page page, MappingTable& table, const QString& noun,
                                         const QStringList& captions) {
    // Each Grid lives on the heap, so its address survives grids_ growing; the lambdas below keep
    // that address as g.
    auto& grid = *grids_.emplace_back(std::make_unique<Grid>(page, table, noun));
    static const char* const kNames[] = {"Accounts", "TaxCodes", "Terms"};
    const QString suffix = QString::fromLatin1(kNames[page]);

    grid.model = new MemTableModel(table.table(), this);
    grid.model->setCaptions(captions);
    const bool fullDebug = session_.modes().fullDebug;
    const auto& fields = table.table().fields();
    QList<int> lengths;
    for (int column = 0; column < static_cast<int>(fields.size()); ++column) {
        lengths.append(fields.at(column).type == FieldType::String ? fields.at(column).size : 0);
        bool editable = false;
        // On the accounts page only the job column takes typed values unless full debug is on,
        // which opens every column; terms open the first two; tax codes open none, so their values
        // come only from lookups and imports.
        if (page == PageAccounts) {
            editable = column == kJobColumn || fullDebug;
        } else if (page == PageTerms) {
            editable = column < 2;
        }
        grid.model->setColumnEditable(column, editable);
    }
    Grid* g = &grid;
    grid.model->setWriter([this, g](int row, int column, const QVariant& value) {
        try {
            // An open edit on another row is posted before the write moves to this row; a
            // LinkError from the post or the write is shown and the value is refused.
            if (g->table.state() != MappingTable::State::Browse && g->table.currentRow() != row) {
                g->table.post();
            }
            g->table.setCurrentRow(row);
            g->table.setField(g->table.table().fields().at(column).name, value);
        } catch (const LinkError& error) {
            dialogs_.error(this, error.message());
            return false;
        }
        // edited is emitted on the next pass of the event loop, after the model has finished
        // storing the value.
        QTimer::singleShot(0, this, [this] { Q_EMIT edited(); });
        return true;
    });
    grid.marks = new MappingMarksModel(
        table, [this, page](int row, int column) { return problem(page, row, column); }, this);
    grid.marks->setSourceModel(grid.model);

    grid.view = new QTableView;
    grid.view->setObjectName(QStringLiteral("DBView") + suffix);
    grid.view->setModel(grid.marks);
    grid.view->setSortingEnabled(false);
    grid.view->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid.view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing into a cell that takes typed values edits it, in its own row; typing anywhere
    // else searches the column.
    grid.view->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    grid.view->setWordWrap(false);
    grid.view->setTabKeyNavigation(false); // Tab goes on to the buttons

    grid.view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font height plus 10 pixels.
    grid.view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    grid.view->horizontalHeader()->setSectionsClickable(false);
    grid.view->horizontalHeader()->setStretchLastSection(true);
    for (int column = 0; column < static_cast<int>(fields.size()); ++column) {
        // The first column is 220 pixels wide and the rest 160, with the last one stretched to
        // fill the view.
        grid.view->setColumnWidth(column, column == 0 ? 220 : 160);
    }
    grid.view->setColumnHidden(2, page == PageTerms); // TermsID: set by the terms lookup
    grid.delegate = new LookupButtonDelegate(grid.view);
    grid.delegate->setMaxLengths(lengths);
    grid.view->setItemDelegate(grid.delegate);
    connect(grid.delegate, &LookupButtonDelegate::lookupRequested, this,
            [this, page](const QModelIndex& index) { lookupCell(page, index); });
    // The page filters the view's keys so that F3 can open a lookup.
    grid.view->installEventFilter(this);
    connect(grid.view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, g](const QModelIndex& current) {
                // A current-index change made by refreshGrid is ignored; a change made by the user
                // records the column and passes the source row to rowLeft.
                if (!current.isValid() || g->syncing) {
                    return;
                }
                g->lastColumn = current.column();
                rowLeft(*g, g->marks->mapToSource(current).row());
            });

    grid.summary = new QLabel;
    grid.summary->setObjectName(QStringLiteral("lblUnmapped") + suffix);
    grid.onlyUnmapped = new QCheckBox(QStringLiteral("Show only u&nmapped"));
    grid.onlyUnmapped->setObjectName(QStringLiteral("chkOnlyUnmapped") + suffix);
    connect(grid.onlyUnmapped, &QCheckBox::toggled, this, [this, g](bool only) {
        // The open edit is posted before the filter changes, so the row being edited is saved
        // before it can drop out of view.
        postOpenEdit();
        g->marks->setOnlyUnmapped(only);
        refreshGrid(*g);
    });
    auto* exportButton = new QPushButton(QStringLiteral("Ex&port CSV..."));
    exportButton->setObjectName(QStringLiteral("btnExport") + suffix);
    connect(exportButton, &QPushButton::clicked, this, [this, page] { exportCsv(page); });
    auto* importButton = new QPushButton(QStringLiteral("&Import CSV..."));
    importButton->setObjectName(QStringLiteral("btnImport") + suffix);
    connect(importButton, &QPushButton::clicked, this, [this, page] { importCsv(page); });

    // The summary gets a line of its own: with refused codes it is longer than the buttons
    // leave room for.
    grid.summary->setWordWrap(true);
    auto* strip = new QHBoxLayout;
    strip->addWidget(grid.onlyUnmapped);
    strip->addStretch();
    strip->addSpacing(8);
    strip->addWidget(exportButton);
    strip->addWidget(importButton);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("ts") + suffix);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(grid.summary);
    layout->addLayout(strip);
    layout->addWidget(grid.view, 1);
    // The & in each title marks the tab's keyboard shortcut letter.
    static const char* const kTitles[] = {"Acco&unts", "Ta&x Codes", "Te&rms"};
    mappingTabs_->addTab(sheet, QString::fromLatin1(kTitles[page]));
    return grid;
}

MappingPage::Grid& MappingPage::gridOf(Page page) const {
    // at() throws for a page number with no grid rather than reading past the list.
    return *grids_.at(static_cast<std::size_t>(page));
}

QTableView* MappingPage::grid(Page page) const {
    return gridOf(page).view;
}

MappingMarksModel* MappingPage::marks(Page page) const {
    return gridOf(page).marks;
}

QString MappingPage::linkFolder() const {
    return session_.linkFolder();
}

MappingTable& MappingPage::table(Page page) const {
    return gridOf(page).table;
}

QLabel* MappingPage::summary(Page page) const {
    return gridOf(page).summary;
}

int MappingPage::currentPage() const {
    return mappingTabs_->currentIndex();
}

EditTable* MappingPage::currentEditTable() {
    return &gridOf(static_cast<Page>(currentPage())).editTable;
}

namespace {

MappingCodeCheck::CodeKind codeKindOf(MappingPage::Page page) {
    return page == MappingPage::PageAccounts ? MappingCodeCheck::CodeKind::Account
                                             : MappingCodeCheck::CodeKind::TaxCode;
}

} // namespace

// Terms are never checked; for the other pages the field under the column and the row's text for
// it go to the code check, which also takes whether job numbers are in use.
QString MappingPage::problem(Page page, int row, int column) const {
    if (page == PageTerms) {
        return {};
    }
    const MappingTable& table = gridOf(page).table;
    const QString field = table.table().fields().value(column).name;
    return codeCheck_.problem(codeKindOf(page), field, table.text(row, field),
                              session_.settings().useJobNo());
}

void MappingPage::enter() {
    try {
        // A failure to seed cost centre rows is shown, and the page still opens with what the
        // table has.
        session_.mapping().seedCostCentreMappings();
    } catch (const LinkError& error) {
        dialogs_.error(this, error.message());
    }
    gridOf(PageAccounts).view->setColumnHidden(kJobColumn, !session_.settings().useJobNo());
    codeCheck_.read(session_.myob().connection());
    {
        // Signals are blocked so the return to the accounts tab neither posts edits nor emits
        // editTableChanged.
        const QSignalBlocker blocker(mappingTabs_);
        mappingTabs_->setCurrentIndex(PageAccounts);
    }
    refresh();
}

void MappingPage::refresh() {
    for (const auto& grid : grids_) {
        refreshGrid(*grid);
    }
}

void MappingPage::refreshGrid(Grid& grid) {
    // syncing covers both the model reset and the restoring of the current cell, as either can
    // fire the view's currentChanged.
    grid.syncing = true;
    grid.model->refresh();
    grid.marks->invalidate();
    // The current row is put back at lastColumn; when the filter hides that row the mapped index
    // is invalid and the view keeps no current cell.
    const int row = grid.table.currentRow();
    if (row >= 0) {
        const QModelIndex index =
            grid.marks->mapFromSource(grid.model->index(row, grid.lastColumn));
        if (index.isValid()) {
            grid.view->setCurrentIndex(index);
        }
    }
    grid.syncing = false;

    QString text = unmappedSummary(grid.table, grid.noun);
    if (codeCheck_.hasCatalogue()) {
        int refused = 0;
        for (int r = 0; r < grid.table.rowCount(); ++r) {
            for (int column = 0; column < grid.table.table().fieldCount(); ++column) {
                // Refused values are counted per cell, not per row: one row with a refused MYOB
                // code and a refused job counts 2, giving "2 MYOB codes that MYOB would refuse".
                refused += problem(grid.page, r, column).isEmpty() ? 0 : 1;
            }
        }
        if (refused > 0) {
            text += QStringLiteral("; %1 MYOB %2 that MYOB would refuse (marked red)")
                        .arg(refused)
                        .arg(refused == 1 ? QStringLiteral("code") : QStringLiteral("codes"));
        }
    } else if (!codeCheck_.readProblem().isEmpty()) {
        text += QStringLiteral("; ") + codeCheck_.readProblem();
    }
    grid.summary->setText(text);
}

bool MappingPage::postOpenEdit() {
    // Every grid with an open edit is posted, in page order; the first failure is shown and stops
    // the loop, leaving later grids unposted, and the caller is told to go no further.
    for (const auto& grid : grids_) {
        if (grid->table.state() == MappingTable::State::Edit ||
            grid->table.state() == MappingTable::State::Insert) {
            try {
                grid->table.post();
            } catch (const LinkError& error) {
                dialogs_.error(this, error.message());
                return false;
            }
            refreshGrid(*grid);
            Q_EMIT edited();
        }
    }
    return true;
}

void MappingPage::rowLeft(Grid& grid, int sourceRow) {
    // Moving to another cell in the same row does not post anything.
    if (sourceRow == grid.table.currentRow()) {
        return;
    }
    // Closed is left out as well as Browse, so a closed table is never posted.
    const bool editing = grid.table.state() != MappingTable::State::Browse &&
                         grid.table.state() != MappingTable::State::Closed;
    if (editing) {
        // Leaving a row posts it, as the record's Save would.
        try {
            // A failed post is shown, and the new row still becomes current.
            grid.table.post();
        } catch (const LinkError& error) {
            dialogs_.error(this, error.message());
        }
    }
    grid.table.setCurrentRow(sourceRow);
    if (editing) {
        // Not inside the view's own selection change: the model is reset afterwards.
        Grid* g = &grid;
        QTimer::singleShot(0, this, [this, g] {
            refreshGrid(*g);
            Q_EMIT edited();
        });
    }
}

void MappingPage::lookupCell(Page page, const QModelIndex& gridIndex) {
    Grid& grid = gridOf(page);
    // When F3 is pressed with no current cell, sourceRow stays -1 and the lookup writes to the
    // table's current row in the last column used.
    int sourceRow = -1;
    int column = grid.lastColumn;
    if (gridIndex.isValid()) {
        sourceRow = grid.marks->mapToSource(gridIndex).row();
        column = gridIndex.column();
        grid.lastColumn = column;
    }
    // The MYOB code column of the terms grid needs both the code and its TermsID, so it has a
    // lookup of its own.
    if (page == PageTerms && column == 1) {
        applyTermsLookup(grid, sourceRow);
    } else {
        applyLookup(grid, sourceRow, column);
    }
}

void MappingPage::applyLookup(Grid& grid, int sourceRow, int column) {
    LookupRequest request;
    const LookupTables& tables = session_.mapping().lookups();
    // Tervano code columns pick from a list held in the lookup tables and must be loaded first;
    // MYOB columns leave list null and are read through the MYOB connection instead.
    const MemTable* list = nullptr;
    bool loaded = true;
    switch (grid.page) {
    case PageAccounts:
        if (column == 0) {
            request = lookups::costCentres();
            list = &tables.costCentres();
            loaded = tables.costCentreLookupLoaded();
        } else {
            // On the accounts grid column 1 picks an MYOB account and any other column an MYOB
            // job.
            request = column == 1 ? lookups::myobAccounts() : lookups::myobJobs();
        }
        break;
    case PageTaxCodes:
        if (column == 0) {
            request = lookups::taxCodes();
            list = &tables.taxCodes();
            loaded = tables.taxCodeLookupLoaded();
        } else {
            request = lookups::myobTaxCodes(session_.myob().myobEdition());
        }
        break;
    case PageTerms:
        if (column != 0) {
            // Other terms columns are either handled by applyTermsLookup or hidden, so there is
            // nothing to look up.
            return;
        }
        request = lookups::creditTerms();
        list = &tables.creditTerms();
        loaded = tables.creditTermsLookupLoaded();
        break;
    }
    if (!loaded) {
        dialogs_.information(this, lookups::noLookupMessage());
        return;
    }
    QString result;
    // A cancelled lookup or a blank choice leaves the table as it is.
    if (!showLookup({this, &session_.myob().connection(),
                     [this](const QString& message) { dialogs_.error(this, message); }},
                    request, list, result) ||
        result.trimmed().isEmpty()) {
        return;
    }
    try {
        // The chosen row is made current only after an open edit on another row is posted; a
        // LinkError from either step or from the write is shown, and the grid is still refreshed.
        if (sourceRow >= 0 && sourceRow != grid.table.currentRow()) {
            grid.table.post();
            grid.table.setCurrentRow(sourceRow);
        }
        grid.table.setField(grid.table.table().fields().at(column).name, result);
    } catch (const LinkError& error) {
        dialogs_.error(this, error.message());
    }
    refreshGrid(grid);
    Q_EMIT edited();
}

void MappingPage::applyTermsLookup(Grid& grid, int sourceRow) {
    QString result;
    if (!showLookup({this, &session_.myob().connection(),
                     [this](const QString& message) { dialogs_.error(this, message); }},
                    lookups::myobTermsOfPayment(), nullptr, result) ||
        result.trimmed().isEmpty()) {
        return;
    }
    try {
        const QVariant termsId = myobTermsId(session_.myob().connection(), result);
        // A terms name with no TermsID in MYOB stops here, before the table is touched, so neither
        // refresh nor edited happens.
        if (termsId.toString().trimmed().isEmpty()) {
            dialogs_.information(this, lookups::noTermsRecordMessage());
            return;
        }
        if (sourceRow >= 0 && sourceRow != grid.table.currentRow()) {
            grid.table.post();
            grid.table.setCurrentRow(sourceRow);
        }
        // TermsID is written before the code, so both come from the same chosen terms record.
        grid.table.setField(QStringLiteral("TermsID"), termsId.toInt());
        grid.table.setField(MappingTable::kMYOBCodeField, result);
    } catch (const LinkError& error) {
        dialogs_.error(this, error.message());
    }
    refreshGrid(grid);
    Q_EMIT edited();
}

bool MappingPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        for (const auto& grid : grids_) {
            // F3 on one of the grids opens the lookup for its current cell and is consumed; keys
            // anywhere else pass on.
            if (grid->view == watched) {
                lookupCell(grid->page, grid->view->currentIndex());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MappingPage::exportCsv(Page page) {
    // An edit that fails to post stops the export, so the file never misses a value shown on
    // screen.
    if (!postOpenEdit()) {
        return;
    }
    Grid& grid = gridOf(page);
    const QString path = dialogs_.chooseSaveFile(
        this, QStringLiteral("Export the %1 mapping").arg(grid.noun), session_.linkFolder(),
        QStringLiteral("CSV files (*.csv);;All files (*)"), QStringLiteral("csv"));
    if (path.isEmpty()) {
        return;
    }
    try {
        mappingcsvfile::write(grid.table, path);
    } catch (const LinkError& error) {
        dialogs_.error(this, error.message());
        return;
    }
    // The verb follows the count: one row reads "was exported", any other count "were exported".
    dialogs_.information(
        this,
        QStringLiteral("%1 of the %2 mapping %3 exported to %4")
            .arg(countText(grid.table.rowCount(), QStringLiteral("row"), QStringLiteral("rows")),
                 grid.noun,
                 grid.table.rowCount() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                 path));
}

void MappingPage::importCsv(Page page) {
    if (!postOpenEdit()) {
        return;
    }
    Grid& grid = gridOf(page);
    const QString path = dialogs_.chooseOpenFile(
        this, QStringLiteral("Import the %1 mapping").arg(grid.noun), session_.linkFolder(),
        QStringLiteral("CSV files (*.csv);;All files (*)"), QStringLiteral("csv"));
    if (!path.isEmpty()) {
        importCsvFile(page, path);
    }
}

void MappingPage::importCsvFile(Page page, const QString& path) {
    Grid& grid = gridOf(page);
    // The file is read and parsed against the table before anything changes, so a bad file leaves
    // the mapping untouched.
    std::optional<MappingImport> import;
    try {
        import.emplace(mappingcsvfile::read(grid.table, path));
    } catch (const LinkError& error) {
        dialogs_.error(this, QStringLiteral("Nothing was imported. ") + error.message());
        return;
    }
    // The catalogue is read again when enter could not get it, so the import can check codes
    // against MYOB.
    if (!codeCheck_.hasCatalogue()) {
        codeCheck_.read(session_.myob().connection());
    }
    const MappingImport::CodeCheck check = codeCheck_.importCheck(codeKindOf(page));
    const MemTable& current = grid.table.table();
    // The preview recomputes the result for each mode the user picks; the lambda holds import,
    // current and check by reference, which is fine because the dialog runs modally within this
    // call.
    ImportPreviewDialog preview(
        QStringLiteral("Import the %1 mapping").arg(grid.noun), path,
        [&](MappingImport::Mode mode) { return import->compute(current, mode, check); }, this);
    // Cancelling, or a preview that changes nothing, writes nothing.
    if (preview.exec() != QDialog::Accepted || !preview.preview().changesSomething()) {
        return;
    }
    try {
        // All rows are replaced in one step; a LinkError here reports that nothing was imported.
        grid.table.replaceRows(preview.preview().rows);
    } catch (const LinkError& error) {
        dialogs_.error(this, QStringLiteral("Nothing was imported. ") + error.message());
        return;
    }
    refreshGrid(grid);
    Q_EMIT edited();
}

} // namespace tervano
