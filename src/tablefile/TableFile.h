#pragma once

#include "tablefile/MemTable.h"

#include <QByteArray>
#include <QString>

namespace tervano {

// Who may read a saved file. Private files (the settings, which hold the MYOB password) are
// readable by their owner only where the platform has such permissions.
enum class FileAccess { Shared, OwnerOnly };

// Encodes the whole table in the table file format ("Ver", version 1.91, descriptors, rows).
QByteArray SaveTableFile(const MemTable& table);

// Writes the table to path, replacing the file as a whole: the bytes go to a temporary file
// in the same folder, are flushed to disk, and only then renamed over the old file, so that a
// crash or a full disk during a save leaves the previous file intact. Throws LinkError.
void SaveTableFile(const MemTable& table, const QString& path,
                   FileAccess access = FileAccess::Shared);

// Replaces the table's rows with the records of a table file. Fields are matched by name;
// strings are cut to the shorter declared length; a record cut short by the end is dropped.
// Damaged input throws LinkError ("Invalid stream format" and a detail); nothing larger than
// the input is ever allocated.
void LoadTableFile(MemTable& table, const QByteArray& bytes);
void LoadTableFile(MemTable& table, const QString& path);

// Reads a table file into a new table holding exactly the file's fields.
MemTable ReadTableFile(const QByteArray& bytes);

// Writes bytes to path by the same replace-never-half-write rule as SaveTableFile.
void writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access);

} // namespace tervano
