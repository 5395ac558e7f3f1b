/*
 * Keeps one ERP-to-MYOB code mapping in a MemTable, mirrors it to its file, and runs a
 * record-editing state machine of Browse, Edit and Insert over it. Every change to the rows goes
 * through changingRows, which marks the code index stale. findCode rebuilds that index lazily from
 * case-folded codes, then confirms each candidate with a case-insensitive compare. When
 * sortedByCode is set, sortKeeping re-sorts after each change and reports where the current row
 * moved to.
 */
#include "mapping/MappingTable.h"

#include "common/LinkError.h"
#include "mapping/SortByCode.h"
#include "tablefile/TableFile.h"

#include <QFileInfo>
#include <algorithm>

namespace tervano {

namespace {

// Folds each code point as QString::compare with Qt::CaseInsensitive does, so two codes that
// compare equal give the same text. It may also join codes that do not compare equal (a lone
// surrogate becomes U+FFFD); FindCode compares the rows it finds, which settles those.
QString foldedCode(const QString& code) {
    QString folded;
    folded.reserve(code.size());
    for (const char32_t point : code.toUcs4()) {
        for (const QChar unit : QChar::fromUcs4(QChar::toCaseFolded(point))) {
            folded.append(unit);
        }
    }
    return folded;
}

} // namespace

const QString MappingTable::kCodeField = QStringLiteral("TervanoCode");
const QString MappingTable::kMYOBCodeField = QStringLiteral("MYOBCode");
const QString MappingTable::kMYOBJobField = QStringLiteral("MYOBJob");

MappingTable::MappingTable(QList<FieldDef> fields, QString filePath, bool sortedByCode)
    : filePath_(std::move(filePath)), sortedByCode_(sortedByCode), table_(std::move(fields)) {}

void MappingTable::setCurrentRow(int row) {
    // Clamps into range: with five rows, 7 becomes 4 and -2 becomes 0. An empty table gives -1.
    currentRow_ = table_.isEmpty() ? -1 : std::clamp(row, 0, table_.rowCount() - 1);
}

MemTable& MappingTable::changingRows() {
    codeIndexCurrent_ = false;
    return table_;
}

void MappingTable::close() {
    changingRows().clearRows();
    editBackup_.clear();
    currentRow_ = -1;
    state_ = State::Closed;
}

void MappingTable::open() {
    // Closing first means a read failure below leaves the table Closed with no rows, and save
    // writes nothing while closed.
    close();
    MemTable loaded(table_.fields());
    if (QFileInfo::exists(filePath_)) {
        try {
            // A mapping cut short would pass for one with fewer rows: the run would post
            // with codes missing, or say that nothing is mapped.
            loadWholeTableFile(loaded, readWholeFile(filePath_), {kCodeField, kMYOBCodeField});
        } catch (const LinkError& error) {
            throw LinkError(QStringLiteral("The mapping file %1 could not be read: %2")
                                .arg(filePath_, error.message()));
        }
    }
    changingRows() = std::move(loaded);
    state_ = State::Browse;
    // The loaded rows are sorted as well, so a file that is not in code order is put in order
    // before any edit.
    sortKeeping(-1);
    setCurrentRow(0);
}

int MappingTable::findCode(const QString& code) const {
    if (!isOpen()) {
        return -1;
    }
    if (!codeIndexCurrent_) {
        indexCodes();
    }
    const auto candidates = rowsByFoldedCode_.constFind(foldedCode(code));
    if (candidates == rowsByFoldedCode_.cend()) {
        return -1;
    }
    const int field = table_.fieldIndex(kCodeField);
    for (const int row : *candidates) {
        // The index narrows the rows to those with the same folded code. This compare keeps only
        // the rows equal to code ignoring case, taken in table order, so the first such row wins.
        if (table_.value(row, field).toString().compare(code, Qt::CaseInsensitive) == 0) {
            return row;
        }
    }
    return -1;
}

void MappingTable::indexCodes() const {
    rowsByFoldedCode_.clear();
    const int field = table_.fieldIndex(kCodeField);
    for (int row = 0; row < table_.rowCount(); ++row) {
        rowsByFoldedCode_[foldedCode(table_.value(row, field).toString())].append(row);
    }
    codeIndexCurrent_ = true;
}

void MappingTable::requireOpen() const {
    if (!isOpen()) {
        throw LinkError(QStringLiteral("The mapping table of %1 is not open").arg(filePath_));
    }
}

void MappingTable::insert() {
    requireOpen();
    // A pending edit or insert is posted, and so written, before the new row is appended.
    if (state_ != State::Browse) {
        post();
    }
    currentRow_ = changingRows().appendRow();
    editBackup_.clear();
    state_ = State::Insert;
}

void MappingTable::edit() {
    requireOpen();
    // Already editing or inserting: the backup taken when that began must not be replaced by
    // values edited since.
    if (state_ != State::Browse) {
        return;
    }
    if (currentRow_ < 0) {
        insert();
        return;
    }
    editBackup_.clear();
    for (int field = 0; field < table_.fieldCount(); ++field) {
        editBackup_.append(table_.value(currentRow_, field));
    }
    state_ = State::Edit;
}

void MappingTable::setField(const QString& field, const QVariant& value) {
    edit();
    changingRows().setValue(currentRow_, field, value);
}

void MappingTable::post() {
    if (state_ != State::Edit && state_ != State::Insert) {
        return;
    }
    // The state returns to Browse before save, so a save that throws leaves the change in the
    // table and no longer open to cancel.
    state_ = State::Browse;
    editBackup_.clear();
    currentRow_ = sortKeeping(currentRow_);
    save();
}

void MappingTable::cancel() {
    if (state_ == State::Insert) {
        changingRows().removeRow(currentRow_);
        // The inserted row was appended last, so the row above it becomes current. With four rows
        // including the new one, current goes from 3 to 2; removing the only row leaves -1.
        setCurrentRow(currentRow_ - 1);
    } else if (state_ == State::Edit) {
        for (int field = 0; field < table_.fieldCount(); ++field) {
            changingRows().setValue(currentRow_, field, editBackup_.at(field));
        }
    } else {
        return;
    }
    editBackup_.clear();
    state_ = State::Browse;
}

void MappingTable::removeCurrentRow() {
    requireOpen();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    // An open edit is undone first, restoring the posted values and the Browse state, before the
    // row is deleted.
    cancel();
    if (currentRow_ < 0) {
        return;
    }
    changingRows().removeRow(currentRow_);
    // Keeps the same position, which now holds the next row. After the last row is removed, it
    // clamps to the new last row.
    setCurrentRow(currentRow_);
    save();
}

void MappingTable::addRows(const QList<QVariantMap>& rows) {
    requireOpen();
    if (rows.isEmpty()) {
        return;
    }
    // A pending edit is posted first, which writes the file once on its own before the rows are
    // appended.
    post();
    for (const QVariantMap& values : rows) {
        const int row = changingRows().appendRow();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            changingRows().setValue(row, it.key(), it.value());
        }
    }
    currentRow_ = sortKeeping(currentRow_);
    save();
}

void MappingTable::replaceRows(const QList<QVariantMap>& rows) {
    requireOpen();
    cancel();
    MemTable replaced(table_.fields());
    for (const QVariantMap& values : rows) {
        const int row = replaced.appendRow();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            replaced.setValue(row, it.key(), it.value());
        }
    }
    if (sortedByCode_) {
        sortByCode(replaced, kCodeField);
    }
    // The file is written before the rows are swapped in, so a failed write throws with the old
    // rows still in place.
    saveTableFile(replaced, filePath_);
    changingRows() = std::move(replaced);
    setCurrentRow(0);
}

void MappingTable::save() const {
    if (isOpen()) {
        saveTableFile(table_, filePath_);
    }
}

int MappingTable::sortKeeping(int row) {
    return sortedByCode_ ? sortByCode(changingRows(), kCodeField, row) : row;
}

} // namespace tervano
