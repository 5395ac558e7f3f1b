#pragma once

#include "common/ByteRegion.h"
#include "tablefile/MemTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tervano {

// Who may read a saved file. Private files (the settings, which hold the MYOB password) are
// readable by their owner only where the platform has such permissions.
enum class FileAccess { Shared, OwnerOnly };

// Encodes the whole table in the table file format ("Ver", version 1.91, descriptors, rows).
QByteArray saveTableFile(const MemTable& table);

// Writes the table to path, replacing the file as a whole: the bytes go to a temporary file
// in the same folder, are flushed to disk, and only then renamed over the old file, so that a
// crash or a full disk during a save leaves the previous file intact. Throws LinkError.
void saveTableFile(const MemTable& table, const QString& path,
                   FileAccess access = FileAccess::Shared);

// Replaces the table's rows with the records of a table file. Fields are matched by name;
// strings are cut to the shorter declared length; a record cut short by the end is dropped.
// Damaged input throws LinkError ("Invalid stream format" and a detail); nothing larger than
// the input is ever allocated.
// Returns the names of the fields the file stores, in its order.
QStringList loadTableFile(MemTable& table, const QByteArray& bytes);
QStringList loadTableFile(MemTable& table, const QString& path);

// For a file that must be read whole or not at all (a mapping or a lookup file, where a list
// cut short would pass for a shorter one): as LoadTableFile, but a record cut short by the
// end of the file, or a file that lacks one of requiredFields, is damaged (LinkError saying
// what is wrong), and the table is then left as it was.
void loadWholeTableFile(MemTable& table, const QByteArray& bytes,
                        const QStringList& requiredFields);

// The whole content of the file at path. Refuses anything that is not a file (a named pipe,
// a device, a directory), which could block or never end. Throws LinkError.
QByteArray readWholeFile(const QString& path);

// Reads a table file into a new table holding exactly the file's fields.
MemTable readTableFile(const QByteArray& bytes);

// A table file read as ReadTableFile does, but with its blob and memo values left in the
// file: table holds them null, and regions gives where each lies in the file (an empty region
// for an empty value and for the fields of other types).
struct TableFileRegions {
    MemTable table;
    QList<QList<ByteRegion>> regions; // per row, per stored field

    ByteRegion region(int row, int field) const;
};

// Reads the table file at path in pieces of a bounded size, never holding a blob or memo
// value, whatever the file's size: for a batch file, whose values are table streams. Refuses
// what is not a file, and finds damage, as readWholeFile and ReadTableFile do.
TableFileRegions readTableFileRegions(const QString& path);

// Writes bytes to path by the same replace-never-half-write rule as SaveTableFile.
void writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access);

} // namespace tervano
