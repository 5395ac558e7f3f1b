#pragma once

#include "posting/ProgressGrid.h"

#include <QAbstractTableModel>

namespace tervano {

// The progress grid's columns, in the order the run addresses them.
enum ProgressColumn {
    ColumnTableName,
    ColumnProgress, // never filled; kept hidden
    ColumnRecordsProcessed,
    ColumnErrorCount,
    ColumnLastError, // hidden
    ColumnComplete,
    ColumnBatchNo,
    ColumnErrorList,
    ProgressColumnCount
};

// A read-only table model over the rows a run fills. The run changes the rows in place; the
// window calls refresh whenever the run pumps events.
class ProgressGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ProgressGridModel(const ProgressGrid& grid, QObject* parent = nullptr);

    // Column widths at the default font.
    static int defaultWidth(int column);
    static bool shownByDefault(int column);

    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const ProgressGrid& grid_;
    int shownRows_ = 0;
};

} // namespace tervano
