#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "QtPrinters.h"

namespace tervano::test {

// A fresh temporary folder per test; kept on failure when TERVANO_KEEP_TEMP is set.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// QSqlDatabase loads its driver plugins through the application object; creates one for
// the test process when none exists yet.
void ensureCoreApplication();

QString binPath(const QString& tool); // build/bin/<tool>
QString libDir();                     // build/lib
QString sourcePath(const QString& relative);

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs a program and waits for it (at most two minutes); env entries are "NAME=value".
ProcessResult runProgram(const QString& program, const QStringList& arguments,
                         const QStringList& env = {}, const QString& workingDir = {});

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace tervano::test
