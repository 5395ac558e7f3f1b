/*
 * Serves the progress grid from either the run's grid or a copy handed over by the window, as
 * rows() chooses. shownRows_ is the row count the view was last told about, and showCount compares
 * each new count with it to reset, insert or just repaint. Captions, default widths and visibility
 * come from one static table indexed by ProgressColumn.
 */
#include "app/window/ProgressGridModel.h"

namespace tervano {

namespace {

struct ColumnInfo {
    const char* caption;
    int width;
    bool shown;
};

// One entry per ProgressColumn in enum order; the array is sized by ProgressColumnCount, so the
// two must be kept in step.
constexpr ColumnInfo kColumns[ProgressColumnCount] = {
    {"Module", 132, true},     {"Progress", 153, false},   {"Records Processed", 105, true},
    {"Error Count", 63, true}, {"Last Error", 258, false}, {"Processed", 61, true},
    {"Batch No", 57, true},    {"Error List", 176, true},
};

} // namespace

ProgressGridModel::ProgressGridModel(const ProgressGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), shownRows_(grid.rowCount()) {}

int ProgressGridModel::defaultWidth(int column) {
    // Out-of-range columns give a width of 0, and shownByDefault gives false for them.
    return column >= 0 && column < ProgressColumnCount ? kColumns[column].width : 0;
}

bool ProgressGridModel::shownByDefault(int column) {
    return column >= 0 && column < ProgressColumnCount && kColumns[column].shown;
}

void ProgressGridModel::refresh() {
    // Dropping the copy makes rows() read the grid again.
    copy_.reset();
    showCount(grid_.rowCount());
}

void ProgressGridModel::show(const QList<ProgressRow>& rows) {
    copy_ = rows;
    showCount(static_cast<int>(rows.size()));
}

void ProgressGridModel::showCount(int rows) {
    // Rows are only ever appended during a run, or all removed at its start; cell texts
    // change in place.
    if (rows < shownRows_) {
        beginResetModel();
        shownRows_ = rows;
        endResetModel();
        return;
    }
    // A rising count inserts only the tail: with 3 shown and 5 now, rows 3 to 4 are inserted, then
    // every cell is marked changed since texts change in place.
    if (rows > shownRows_) {
        beginInsertRows({}, shownRows_, rows - 1);
        shownRows_ = rows;
        endInsertRows();
    }
    if (rows > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, ProgressColumnCount - 1));
    }
}

void ProgressGridModel::setPreview(bool preview) {
    if (preview_ == preview) {
        return;
    }
    preview_ = preview;
    if (shownRows_ > 0) {
        // Only the Processed column depends on preview_, so only it is repainted.
        Q_EMIT dataChanged(index(0, ColumnComplete), index(shownRows_ - 1, ColumnComplete));
    }
}

int ProgressGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int ProgressGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ProgressColumnCount;
}

QVariant ProgressGridModel::data(const QModelIndex& index, int role) const {
    const QList<ProgressRow>& shown = rows();
    // Rows are checked against the list shown, not shownRows_, so an index past its end gives
    // nothing.
    if (!index.isValid() || index.row() >= shown.size()) {
        return {};
    }
    const ProgressRow& row = shown.at(index.row());
    if (index.column() == ColumnComplete) {
        // The Processed column has a check box and never text; in a preview it has no check box
        // either.
        return role == Qt::CheckStateRole && !preview_
                   ? QVariant(row.processed ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    }
    if (role == Qt::ToolTipRole && index.column() == ColumnErrorList) {
        return row.errorList.isEmpty() ? QVariant() : QVariant(row.errorList);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    switch (index.column()) {
    case ColumnTableName:
        return row.module;
    case ColumnRecordsProcessed:
        // An unset count shows blank while 0 shows "0"; an error count of 0 shows blank.
        return row.recordsProcessed ? QString::number(*row.recordsProcessed) : QString();
    case ColumnErrorCount:
        return row.errorCount > 0 ? QString::number(row.errorCount) : QString();
    case ColumnLastError:
        return row.lastError;
    case ColumnBatchNo:
        return row.batchNo;
    case ColumnErrorList:
        return row.errorList;
    default:
        return {};
    }
}

QVariant ProgressGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= ProgressColumnCount) {
        return {};
    }
    return QString::fromLatin1(kColumns[section].caption);
}

} // namespace tervano
