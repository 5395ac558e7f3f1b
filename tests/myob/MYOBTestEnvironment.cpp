/*
 * Sets up one Qt core application and one temporary folder for the whole test program, and points
 * unixODBC's installer and data-source settings at that folder. Its helpers write the driver list
 * there or have the myob-sandbox program register its driver into it. odbcFolder and
 * registerDrivers rely on the folder, which exists only between the environment's SetUp and
 * TearDown.
 */
#include "MYOBTestEnvironment.h"

#include "myob/MYOBDrivers.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace tervano::test {

namespace {

class MYOBEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // QCoreApplication keeps references to argc and argv, so they are statics that outlive it.
        static int argc = 1;
        static char name[] = "test_myob";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
        folder_ = std::make_unique<TempFolder>();
        // Before the first ODBC call of the process: unixODBC keeps the first value it reads.
        qputenv("ODBCSYSINI", QFile::encodeName(folder_->path()));
        qputenv("ODBCINI", QFile::encodeName(folder_->file(QStringLiteral("odbc.ini"))));
    }
    void TearDown() override {
        folder_.reset();
        app_.reset();
    }
    QString path() const { return folder_->path(); }

private:
    std::unique_ptr<QCoreApplication> app_;
    std::unique_ptr<TempFolder> folder_;
};

// The environment is registered during static initialisation, so googletest runs SetUp before any
// test; googletest owns the object from here.
MYOBEnvironment* const kEnvironment =
    static_cast<MYOBEnvironment*>(::testing::AddGlobalTestEnvironment(new MYOBEnvironment));

QString iniPath() {
    return odbcFolder() + QStringLiteral("/odbcinst.ini");
}

} // namespace

QString odbcFolder() {
    return kEnvironment->path();
}

void registerDrivers(const QList<QPair<QString, QString>>& drivers) {
    if (drivers.isEmpty()) {
        QFile::remove(iniPath());
        return;
    }
    QByteArray ini;
    for (const auto& [name, library] : drivers) {
        // Each driver gets its own section with Driver and FileUsage keys, in list order. Each
        // call replaces the whole file.
        ini += '[' + name.toUtf8() + "]\nDriver=" + library.toUtf8() + "\nFileUsage=1\n\n";
    }
    writeBytes(iniPath(), ini);
}

QString registerSandboxDriver() {
    // The list is cleared first, so the single MYOB driver found afterwards must be the one
    // myob-sandbox registered.
    registerDrivers({});
    const ProcessResult result =
        runProgram(binPath(QStringLiteral("myob-sandbox")),
                   {QStringLiteral("register"), QStringLiteral("--odbcinst"), odbcFolder()});
    // On failure the test is marked failed but keeps running, and the caller gets an empty name.
    if (result.exitCode != 0) {
        ADD_FAILURE() << "myob-sandbox register failed: " << result.err.toStdString();
        return {};
    }
    const QStringList drivers = listMYOBDrivers();
    if (drivers.size() != 1) {
        ADD_FAILURE() << "myob-sandbox registered " << drivers.size() << " MYOB drivers";
        return {};
    }
    return drivers.first();
}

} // namespace tervano::test
