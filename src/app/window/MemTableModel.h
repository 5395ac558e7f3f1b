#pragma once

#include "tablefile/MemTable.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace tervano {

// A table model over an in-memory table that lives elsewhere (settings, mappings, lookups):
// one column per field, headed by the field's name unless captions are given. Read-only
// columns by default; setColumnEditable lets a grid write through setData, which stores the
// value converted to the field's type.
class MemTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MemTableModel(MemTable& table, QObject* parent = nullptr);

    void setCaptions(const QStringList& captions);
    void setColumnEditable(int column, bool editable);
    // Call after the table was changed behind the model's back (loaded, cleared, sorted).
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    MemTable& table_;
    QStringList captions_;
    QList<bool> editable_;
};

} // namespace tervano
