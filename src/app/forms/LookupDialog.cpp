/*
 * Lists rows in a pick dialog and returns one field of the chosen row. showLookup fills the dialog
 * either from a MemTable the caller holds (listTable points at it) or from a MYOB select copied
 * into a table the dialog owns (listRows), then builds the columns, runs the dialog and reads
 * currentValue. One list call must come before buildLookupColumns, which acts once per dialog. A
 * LinkError on the way goes to the environment's showError and the call returns false.
 */
#include "app/forms/LookupDialog.h"

#include "app/forms/MemTableModel.h"
#include "common/LinkError.h"
#include "common/TextHelpers.h"
#include "mapping/MappingLookups.h"
#include "myob/MYOBQuery.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace tervano {

namespace {

// Sizes in pixels: the dialog stays between 440 and 600 wide, and every shown column is widened to
// at least 200.
constexpr int kMinWidth = 440;
constexpr int kMaxWidth = 600;
constexpr int kMinHeight = 240;
constexpr int kMinColumnWidth = 200;

// Maps the select's Qt types to the table's field types; anything not listed, such as a string or
// an unknown type, becomes String.
FieldType fieldTypeOf(const QMetaType& type) {
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    default:
        return FieldType::String;
    }
}

// The rows of an open select, copied so that the list does not hold the connection.
MemTable rowsOf(MYOBQuery& query) {
    const QStringList names = query.fieldNames();
    const QList<QMetaType> types = query.fieldTypes();
    QList<QList<QVariant>> values;
    // Widths start at 1 and grow to the longest value's text, so a column with no rows or only
    // empty values keeps 1.
    QList<int> widths(names.size(), 1);
    while (query.next()) {
        QList<QVariant> row;
        for (qsizetype field = 0; field < names.size(); ++field) {
            const QVariant value = query.fieldValue(names.at(field));
            widths[field] = std::max(widths.at(field), static_cast<int>(value.toString().size()));
            row.append(value);
        }
        values.append(row);
    }
    QList<FieldDef> fields;
    for (qsizetype field = 0; field < names.size(); ++field) {
        // types.value gives a default QMetaType when the types list is shorter than the names,
        // which maps to String.
        fields.append({names.at(field), fieldTypeOf(types.value(field)), widths.at(field)});
    }
    // The table is made from the finished field list, which is why the rows wait in values until
    // every width is known.
    MemTable table(fields);
    for (const QList<QVariant>& row : values) {
        const int to = table.appendRow();
        for (int field = 0; field < table.fieldCount(); ++field) {
            table.setValue(to, field, row.at(field));
        }
    }
    return table;
}

} // namespace

LookupDialog::LookupDialog(const QString& caption, QWidget* parent)
    // Customize: without it the window system adds its usual minimise and maximise buttons.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("lookupDialog"));
    setWindowTitle(caption);
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumWidth(kMaxWidth);
    resize(481, 313);

    grid_ = new QTableView;
    grid_->setObjectName(QStringLiteral("lookupGrid"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSortingEnabled(false);
    grid_->setTextElideMode(Qt::ElideRight);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font's height plus 8 pixels.
    grid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    grid_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A double click accepts with the clicked row current, as OK does.
    connect(grid_, &QTableView::doubleClicked, this, &QDialog::accept);

    footer_ = new QLabel;
    footer_->setObjectName(QStringLiteral("lblFooter"));

    okButton_ = new QPushButton(QStringLiteral("&OK"));
    okButton_->setObjectName(QStringLiteral("btnOK"));
    okButton_->setDefault(true);
    okButton_->setAutoDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"));
    cancelButton_->setObjectName(QStringLiteral("btnCancel"));
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    auto* panel = new QHBoxLayout;
    panel->addWidget(footer_, 1);
    panel->addWidget(okButton_);
    panel->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(panel);
}

LookupDialog::~LookupDialog() = default;

void LookupDialog::setModelFor(const MemTable& table) {
    // listed_ does not own the table: after listTable the caller's table must outlive the dialog.
    listed_ = &table;
    auto* model = new MemTableModel(table, this);
    grid_->setModel(model);
    // The old model is deleted only after the grid holds the new one, so the grid never points at
    // a deleted model.
    delete model_;
    model_ = model;
    // An empty table reads "0 rows".
    footer_->setText(table.rowCount() == 1 ? QStringLiteral("1 row")
                                           : QStringLiteral("%1 rows").arg(table.rowCount()));
    if (table.rowCount() > 0) {
        // The first row is made current so OK without a click returns it.
        grid_->setCurrentIndex(model_->index(0, 0));
    }
}

void LookupDialog::listTable(const MemTable& table) {
    // A table passed in has a hidden record number before its fields, which shifts every column
    // position by one in buildLookupColumns.
    recordNumberFirst_ = true;
    setModelFor(table);
}

void LookupDialog::listRows(MemTable rows) {
    recordNumberFirst_ = false;
    // The rows are moved into the dialog, so listed_ stays valid as long as the dialog lives.
    ownRows_ = std::move(rows);
    setModelFor(ownRows_);
}

void LookupDialog::buildLookupColumns(const QString& columnSpec, const QString& captions) {
    // Acts once, and only after a list call has set listed_.
    if (columnsBuilt_ || listed_ == nullptr) {
        return;
    }
    columnsBuilt_ = true;
    const QList<FieldDef>& fields = listed_->fields();
    if (!fields.isEmpty()) {
        keyFieldNames_ = recordNumberFirst_ ? QStringLiteral("RecId") : fields.first().name;
    }
    QStringList headers;
    int firstShown = -1;
    for (int column = 0; column < static_cast<int>(fields.size()); ++column) {
        // Positions count over every field, the hidden record number of a lookup table first.
        const int position = column + 1 + (recordNumberFirst_ ? 1 : 0);
        const QString name = fields.at(column).name;
        const QString caption = getListItem(captions, position, true);
        headers.append(caption.isEmpty() ? name : caption);
        // A column is hidden when its name is RecId in any case or when its columnSpec item is
        // exactly "F".
        const bool hidden =
            name.toUpper() == QLatin1String("RECID") ||
            getListItem(columnSpec, position, true).compare(QLatin1String("F")) == 0;
        grid_->setColumnHidden(column, hidden);
        if (!hidden && firstShown < 0) {
            firstShown = column;
        }
    }
    // Each header is the caption's item, or the field name when that item is empty.
    model_->setCaptions(headers);
    grid_->resizeColumnsToContents();
    int sum = 0;
    for (int column = 0; column < static_cast<int>(fields.size()); ++column) {
        if (!grid_->isColumnHidden(column)) {
            // Hidden columns keep their width and stay out of the sum.
            grid_->setColumnWidth(column, std::max(kMinColumnWidth, grid_->columnWidth(column)));
            sum += grid_->columnWidth(column);
        }
    }
    grid_->horizontalHeader()->setStretchLastSection(true);
    // When the shown columns do not fit, the dialog widens within 440 to 600; e.g. two columns of
    // 200 give 420, and if that exceeds the grid, the width becomes 550.
    if (sum + 20 > grid_->width()) {
        resize(std::clamp(sum + 150, kMinWidth, kMaxWidth), height());
    }
    // The current cell moves to the first shown column so the keyboard starts on a visible cell.
    if (firstShown >= 0 && listed_->rowCount() > 0) {
        grid_->setCurrentIndex(model_->index(0, firstShown));
    }
}

QString LookupDialog::currentValue(const QString& returnField) const {
    // No table or an empty one gives an empty string before returnField is looked up.
    if (listed_ == nullptr || listed_->rowCount() == 0) {
        return {};
    }
    // Without a current index the first row is read.
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
    const int field = listed_->fieldIndex(returnField);
    if (field < 0) {
        // An unknown field throws, and showLookup turns that into showError and false.
        throw LinkError(QStringLiteral("The lookup has no field %1").arg(returnField));
    }
    const QVariant value = listed_->value(row, field);
    // A null value gives an empty string.
    return value.isValid() ? value.toString() : QStringLiteral("");
}

void LookupDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        // Centred on its screen's available area each time it is shown.
        move(screen->availableGeometry().center() - rect().center());
    }
    grid_->setFocus();
}

bool showLookup(const LookupEnvironment& environment, const QString& tableName,
                const QString& fieldList, const QString& columnSpec, const QString& captions,
                const QString& returnField, const QString& keyField, const QString& caption,
                const MemTable* memTable, const QString& orderBy, const QString& statement,
                QString& result) {
    // Released however the call ends.
    auto dialog = std::make_unique<LookupDialog>(caption, environment.parent);
    try {
        if (memTable != nullptr) {
            dialog->listTable(*memTable);
        } else {
            LookupRequest request;
            request.tableName = tableName;
            request.fieldList = fieldList;
            request.orderBy = orderBy;
            request.statement = statement;
            // Checked only on this branch: a lookup from a MemTable needs no connection.
            if (environment.connection == nullptr || !environment.connection->isOpen()) {
                throw LinkError(QStringLiteral("MYOB is not connected"));
            }
            MYOBQuery query(*environment.connection, QStringLiteral("qryADO_"));
            query.setSQL(lookups::lookupStatement(request));
            query.open();
            dialog->listRows(rowsOf(query));
            // The rows were copied first, so the dialog no longer needs the query once it closes.
            query.close();
        }
        dialog->buildLookupColumns(columnSpec, captions);
        dialog->setKeyFieldNames(keyField);
        // Cancel, closing the window or an empty list return false and leave result as it was.
        if (dialog->exec() != QDialog::Accepted || dialog->listed()->rowCount() == 0) {
            return false;
        }
        result = dialog->currentValue(returnField);
        return true;
    } catch (const LinkError& error) {
        if (environment.showError) {
            environment.showError(error.message());
        }
        return false;
    }
}

bool showLookup(const LookupEnvironment& environment, const LookupRequest& request,
                const MemTable* table, QString& result) {
    // A non-null table means the request's table name, fields, order and statement are not used.
    return showLookup(environment, request.tableName, request.fieldList, request.columnSpec,
                      request.captions, request.returnField, request.keyField, request.caption,
                      table, request.orderBy, request.statement, result);
}

} // namespace tervano
