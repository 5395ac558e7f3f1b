#pragma once

#include "posting/ProgressGrid.h"

#include <QAbstractTableModel>
#include <optional>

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

// A read-only table model over the rows a run fills. Between runs it shows the grid's rows as
// they are (refresh after rows were added or removed). During a run they belong to the run's
// thread: the run hands the window a copy whenever it pumps events, and show puts that copy
// on screen until the next refresh.
class ProgressGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ProgressGridModel(const ProgressGrid& grid, QObject* parent = nullptr);

    // Column widths at the default font.
    static int defaultWidth(int column);
    static bool shownByDefault(int column);

    void refresh();
    void show(const QList<ProgressRow>& rows);
    // A preview processes nothing: its rows carry no "Processed" marks.
    void setPreview(bool preview);
    // The rows shown now.
    const QList<ProgressRow>& rows() const { return copy_ ? *copy_ : grid_.rows(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const ProgressGrid& grid_;
    void showCount(int count);

    std::optional<QList<ProgressRow>> copy_;
    int shownRows_ = 0;
    bool preview_ = false;
};

} // namespace tervano
