/*
 * Prepares a throwaway link home folder by running scripts/demo-folder.sh into it, then lets tests
 * point programs at it and drive the built tools against it. environment and useInThisProcess set
 * the same two variables, one for a child process and one for the current process. count queries
 * the folder's demo.myo through the sandbox tool. useGeneratedBatch replaces the pending .dat
 * files with a generated batch. rebuildMapping edits a demo JSON mapping and builds it into the
 * folder's .cfg file.
 */
#include "support/DemoLinkFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tervano::test {

DemoLinkFolder::DemoLinkFolder() {
    const auto made =
        runProgram(QStringLiteral("bash"), {sourcePath(QStringLiteral("scripts/demo-folder.sh")),
                                            dir(), QStringLiteral(TERVANO_BIN_DIR)});
    // A failed script is recorded, but construction continues, so later steps in the test report
    // their own failures.
    if (made.exitCode != 0) {
        ADD_FAILURE() << "demo-folder.sh failed: " << made.err.toStdString();
    }
}

QStringList DemoLinkFolder::environment(const QStringList& extra) const {
    return QStringList{QStringLiteral("TERVANOMYOB_HOME=") + dir(),
                       QStringLiteral("ODBCSYSINI=") + file(QStringLiteral("odbc"))} +
           extra;
}

void DemoLinkFolder::useInThisProcess() const {
    qputenv("TERVANOMYOB_HOME", dir().toLocal8Bit());
    qputenv("ODBCSYSINI", file(QStringLiteral("odbc")).toLocal8Bit());
}

// Runs statement through the sandbox tool's sql command and returns the second non-empty output
// line as a number. It returns -1 if the tool fails or prints fewer than two lines; for example,
// output 'N\n3\n' gives 3.
int DemoLinkFolder::count(const QString& statement) const {
    const auto result =
        runProgram(binPath(QStringLiteral("myob-sandbox")),
                   {QStringLiteral("sql"), file(QStringLiteral("demo.myo")), statement});
    const QStringList lines =
        QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result.exitCode == 0 && lines.size() > 1 ? lines.at(1).toInt() : -1;
}

void DemoLinkFolder::useGeneratedBatch(int transactions, int batchNumber) const {
    QDir pending(file(QStringLiteral("pending")));
    // Old .dat files are cleared first so that only the new batch is pending.
    for (const QString& name : pending.entryList({QStringLiteral("*.dat")}, QDir::Files)) {
        pending.remove(name);
    }
    // The fixed seed, module, batch and date make the generated batch the same on every run.
    const auto made =
        runProgram(binPath(QStringLiteral("tervano-export")),
                   {QStringLiteral("--generate"), QStringLiteral("--seed"), QStringLiteral("7"),
                    QStringLiteral("--transactions"), QString::number(transactions),
                    QStringLiteral("--modules"), QStringLiteral("SALESINVOICES"),
                    QStringLiteral("--no-lookups"), QStringLiteral("--batch"),
                    QString::number(batchNumber), QStringLiteral("--date"),
                    QStringLiteral("2026-03-05"), QStringLiteral("--out"), pending.path()});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
}

void DemoLinkFolder::mapEveryCostCentre() const {
    // Gives the SALES-WEB cost centre a code in place of its empty one in the demo account map.
    rebuildMapping(QStringLiteral("accmap"),
                   {{QStringLiteral(R"("SALES-WEB", "MYOBCode": "")"),
                     QStringLiteral(R"("SALES-WEB", "MYOBCode": "4-1000")")}});
}

void DemoLinkFolder::rebuildMapping(const QString& name,
                                    const QList<std::pair<QString, QString>>& changes) const {
    QString json = QString::fromUtf8(
        readBytes(sourcePath(QStringLiteral("demo/") + name + QStringLiteral(".json"))));
    for (const auto& [from, to] : changes) {
        // Each from text must be present, so a demo JSON that no longer contains it fails here
        // instead of building an unchanged map.
        ASSERT_TRUE(json.contains(from)) << from.toStdString();
        json.replace(from, to);
    }
    // The edited JSON goes to the helper's own temporary folder, leaving the source demo file
    // untouched; tablefile then builds it into <name>.cfg in the link folder.
    const QString source = temp_.file(name + QStringLiteral(".json"));
    QFile out(source);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                out.write(json.toUtf8()) > 0);
    out.close();
    const auto built =
        runProgram(binPath(QStringLiteral("tablefile")),
                   {QStringLiteral("build"), source, file(name + QStringLiteral(".cfg"))});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
}

} // namespace tervano::test
