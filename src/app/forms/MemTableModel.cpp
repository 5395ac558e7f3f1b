/*
 * Adapts a MemTable to Qt's item views, with rows and fields mapping one to one onto rows and
 * columns. Boolean fields show as check boxes. Edits pass through setData to the writer callback
 * when one is set, or straight into the table when the model was built over a writable one. Every
 * column starts read-only until setColumnEditable opens it.
 */
#include "app/forms/MemTableModel.h"

namespace tervano {

// Only this constructor keeps a writable pointer. editable_ gets one entry per field present now,
// so a column past that count never becomes editable.
MemTableModel::MemTableModel(MemTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), writable_(&table),
      editable_(table.fieldCount(), false) {}

MemTableModel::MemTableModel(const MemTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), editable_(table.fieldCount(), false) {}

void MemTableModel::setCaptions(const QStringList& captions) {
    captions_ = captions;
    // Views re-read every column header, since a caption can replace any field name.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void MemTableModel::setColumnEditable(int column, bool editable) {
    if (column >= 0 && column < editable_.size()) {
        editable_[column] = editable;
    }
}

void MemTableModel::refresh() {
    // An empty reset still makes attached views drop their rows and selections and ask for
    // everything again.
    beginResetModel();
    endResetModel();
}

int MemTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.rowCount();
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.fieldCount();
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= table_.rowCount() ||
        index.column() >= table_.fieldCount()) {
        return {};
    }
    const QVariant value = table_.value(index.row(), index.column());
    const FieldType type = table_.fields().at(index.column()).type;
    // A Boolean cell answers only the check-state role, so views draw a box with no text beside
    // it.
    if (type == FieldType::Boolean) {
        if (role == Qt::CheckStateRole) {
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return value;
    }
    return {};
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        // Rows are numbered from 1, so section 0 shows as 1.
        return section + 1;
    }
    // A filter in front of the model may ask for a column it maps to none while it updates.
    if (section < 0) {
        return {};
    }
    // Captions override by position; columns past the last caption fall back to the field name.
    if (section < captions_.size()) {
        return captions_.at(section);
    }
    return section < table_.fieldCount() ? QVariant(table_.fields().at(section).name) : QVariant();
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < editable_.size() && editable_.at(index.column())) {
        result |= table_.fields().at(index.column()).type == FieldType::Boolean
                      ? Qt::ItemIsUserCheckable
                      : Qt::ItemIsEditable;
    }
    return result;
}

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) {
        return false;
    }
    QVariant stored = value;
    if (role == Qt::CheckStateRole) {
        // Only Qt::Checked counts as true; Unchecked and PartiallyChecked both store false.
        stored = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    }
    // A writer takes precedence over the writable table. Its refusal leaves the model unchanged
    // and emits no dataChanged.
    if (writer_) {
        if (!writer_(index.row(), index.column(), stored)) {
            return false;
        }
    } else if (writable_ != nullptr) {
        writable_->setValue(index.row(), index.column(), stored);
    } else {
        return false;
    }
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    return true;
}

} // namespace tervano
