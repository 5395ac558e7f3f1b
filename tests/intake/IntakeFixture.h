/*
 * Gives each test a temporary link folder holding a freshly written and opened staging database
 * and an empty pending folder named In. Tests turn a JSON scenario into a batch file in that
 * folder with writeBatch. They then inspect it through pendingFile, pendingBatch, rows and count.
 */
#pragma once

#include "ExportBatch.h"
#include "ExportScenario.h"
#include "StagingTestSupport.h"
#include "intake/BatchFile.h"
#include "staging/StagingDatabase.h"
#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace tervano::test {

// A link folder with a fresh staging database and a pending folder "In".
class IntakeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApplication();
        // The database file is written before database_ opens it; a failed mkpath of the pending
        // folder fails SetUp.
        const QString path = folder_.file(StagingDatabase::kFileName);
        writeStagingDatabase(path);
        database_.open(path);
        pending_ = folder_.file(QStringLiteral("In"));
        ASSERT_TRUE(QDir().mkpath(pending_));
    }

    // Writes the batch a JSON scenario describes into the pending folder; returns its name.
    QString writeBatch(const char* json) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
        // A scenario that is not a JSON object fails the test and yields an empty name instead of
        // throwing.
        if (!doc.isObject()) {
            ADD_FAILURE() << "scenario: " << error.errorString().toStdString();
            return {};
        }
        const exporter::Scenario scenario = exporter::readScenario(doc.object());
        exporter::BatchWriter writer(scenario.identity);
        exporter::fillScenario(writer, scenario);
        return QFileInfo(writer.writeFile(pending_, scenario.options)).fileName();
    }

    QString pendingFile(const QString& name) const { return QDir(pending_).filePath(name); }
    Batch pendingBatch(const QString& name) const { return Batch::inFolder(pending_, name); }

    QStringList rows(const QString& table, const char* columns) const {
        return tableRows(database_, table, QString::fromLatin1(columns).split(QLatin1Char(',')));
    }
    int count(const QString& table) const {
        QSqlQuery query = database_.select(QStringLiteral("select count(*) from ") + table);
        // -1 marks a query that returned no row, distinct from a real count of zero.
        return query.next() ? query.value(0).toInt() : -1;
    }

    // folder_ is declared before database_, so it is destroyed after it and the database file
    // outlives the open connection.
    TempFolder folder_;
    StagingDatabase database_;
    RecordingUserInterface ui_;
    QString pending_;
};

} // namespace tervano::test
