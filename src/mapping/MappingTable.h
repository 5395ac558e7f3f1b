#pragma once

#include "tablefile/MemTable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace tervano {

// One code mapping table (ERP code to MYOB code) and its file in the link folder. Every posted
// change and every delete rewrites the whole file at once; a closed table is never written, so
// a file that could not be read is never overwritten by an empty table.
//
// Editing follows the record buttons: Insert or Edit, SetField, then Post or Cancel. Edits go
// straight into the table (the grid shows them) and Cancel puts the row back as it was.
class MappingTable {
public:
    enum class State { Closed, Browse, Edit, Insert };

    static const QString kCodeField;     // "TervanoCode", the ERP code every mapping is found by
    static const QString kMYOBCodeField; // "MYOBCode", the MYOB code the ERP code maps to
    static const QString kMYOBJobField;  // "MYOBJob", the job of an account mapping

    // sortedByCode: rows are kept in ascending order of TervanoCode, compared case-sensitively
    // (equal codes keep their order); otherwise rows stay in the order they were added.
    MappingTable(QList<FieldDef> fields, QString filePath, bool sortedByCode);

    const MemTable& table() const { return table_; }
    const QString& filePath() const { return filePath_; }
    State state() const { return state_; }
    bool isOpen() const { return state_ != State::Closed; }
    int rowCount() const { return table_.rowCount(); }
    QString text(int row, const QString& field) const { return table_.text(row, field); }

    // The row the record buttons act on; -1 when the table has no rows.
    int currentRow() const { return currentRow_; }
    void setCurrentRow(int row);

    // Drops the rows and any open edit; the file stays as it is.
    void close();
    // Opens the table empty and fills it from its file when the file exists. A file that cannot
    // be read leaves the table closed and throws LinkError naming the file.
    void open();

    // The first row whose TervanoCode equals code, letter case ignored, whole value; -1.
    // Asked for every code of every line posted: found through an index of the codes, made
    // again on the first call after a change, instead of a scan of the table.
    int findCode(const QString& code) const;

    // Appends an empty row and makes it current. Throws LinkError when the table is closed.
    void insert();
    // Edits the current row; on a table without rows this starts a new row.
    void edit();
    // Sets a field of the current row, entering edit mode first when browsing.
    void setField(const QString& field, const QVariant& value);
    // Keeps the edit, re-sorts, and writes the file. When the file cannot be written the
    // change stays in memory and LinkError is thrown.
    void post();
    // Drops the edit: an inserted row goes, an edited row gets its posted values back.
    void cancel();
    // Deletes the current row and writes the file.
    void removeCurrentRow();

    // Appends posted rows (field name to value) and writes the file once.
    void addRows(const QList<QVariantMap>& rows);
    // Replaces every row (an open edit is dropped) and writes the file once. When the file
    // cannot be written the table keeps its rows as they were and LinkError is thrown.
    void replaceRows(const QList<QVariantMap>& rows);

private:
    // Every change to the rows goes through here, so that the code index knows it is stale.
    MemTable& changingRows();
    void indexCodes() const;
    void requireOpen() const;
    void save() const;
    // Re-sorts when the table is sorted; returns where row now stands.
    int sortKeeping(int row);

    QString filePath_;
    bool sortedByCode_;
    MemTable table_;
    State state_ = State::Closed;
    int currentRow_ = -1;
    QList<QVariant> editBackup_; // the current row as posted, while it is edited
    // Rows by folded code, in table order; folded codes that are equal include every pair of
    // codes that compare equal ignoring case, so a lookup compares only the rows of one list.
    mutable QHash<QString, QList<int>> rowsByFoldedCode_;
    mutable bool codeIndexCurrent_ = false;
};

} // namespace tervano
