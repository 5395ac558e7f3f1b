/*
 * Small helpers for test processes: temporary folders, a core application made on first need,
 * build-tree paths fixed at compile time, and running an external program with added environment
 * variables and a time limit.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <stdexcept>

namespace tervano::test {

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/tervano-test-XXXXXX")) {
    if (!dir_.isValid()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    // The folder is removed on destruction only while TERVANO_KEEP_TEMP is unset or empty; set to
    // anything, the folder stays.
    dir_.setAutoRemove(qEnvironmentVariableIsEmpty("TERVANO_KEEP_TEMP"));
}

QString TempFolder::file(const QString& name) const {
    return QDir(dir_.path()).filePath(name);
}

void ensureCoreApplication() {
    if (QCoreApplication::instance() == nullptr) {
        // Static, so argc and argv outlive the application object, which keeps references to them;
        // the application itself lives until the process ends.
        static int argc = 1;
        static char name[] = "tervano_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

QString binPath(const QString& tool) {
    return QStringLiteral(TERVANO_BIN_DIR "/") + tool;
}

QString libDir() {
    return QStringLiteral(TERVANO_LIB_DIR);
}

QString sourcePath(const QString& relative) {
    return QStringLiteral(TERVANO_SOURCE_DIR "/") + relative;
}

ProcessResult runProgram(const QString& program, const QStringList& arguments,
                         const QStringList& env, const QString& workingDir) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : env) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        environment.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(environment);
    if (!workingDir.isEmpty()) {
        process.setWorkingDirectory(workingDir);
    }
    process.start(program, arguments);
    ProcessResult result;
    // False also when the program never started; then out stays empty and exitCode stays -1, with
    // the reason in err.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.err = "did not finish: " + process.errorString().toUtf8();
        return result;
    }
    // A crash counts as exit code -1, not as the signal's number.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable file gives the same empty result as an empty one.
        return {};
    }
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

} // namespace tervano::test
