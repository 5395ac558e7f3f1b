#pragma once

#include <QString>

namespace tervano {

struct FileVersion {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;

    QString dotted() const; // "%d.%d.%d.%d"
};

// The product version of a file; an empty path means the program itself. Windows keeps it
// in the file's version resource; here a shared library carries it in its versioned file
// name (libodbcmyob.so.1.2.3, links followed) and the program's own is compiled in.
bool readFileProductVersion(const QString& path, FileVersion& version);

// The version text of a file, "%d.%d.%d.%d", or empty when it has none; an empty path means
// the program itself.
QString getFileVersionText(const QString& path);

// The window caption's form: "%d.%d.%d (Build %d)".
QString programVersionCaption(const FileVersion& version);

} // namespace tervano
