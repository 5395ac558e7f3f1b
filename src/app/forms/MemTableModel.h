#pragma once

#include "tablefile/MemTable.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>

namespace tervano {

// A table model over an in-memory table that lives elsewhere (settings, mappings, lookups):
// one column per field, headed by the field's name unless captions are given. Read-only
// columns by default; setColumnEditable lets a grid write through setData, which stores the
// value converted to the field's type, or hands it to the writer when one is set (a table
// with edit rules of its own, such as a mapping table, takes its edits that way).
class MemTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // Stores a value; false when it was not taken.
    using Writer = std::function<bool(int row, int column, const QVariant& value)>;

    explicit MemTableModel(MemTable& table, QObject* parent = nullptr);
    // Over a table the model may not change itself: edits go only through a writer.
    explicit MemTableModel(const MemTable& table, QObject* parent = nullptr);

    const MemTable& table() const { return table_; }
    void setWriter(Writer writer) { writer_ = std::move(writer); }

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
    const MemTable& table_;
    MemTable* writable_ = nullptr;
    Writer writer_;
    QStringList captions_;
    QList<bool> editable_;
};

} // namespace tervano
