/*
 * Sets up each check test: the sandbox company in the temporary folder, then a staging database
 * written there and opened. The row helpers pass straight to the shared support functions.
 */
#include "ChecksFixture.h"

#include "StagingTestSupport.h"

#include <QSqlQuery>

namespace tervano::test {

ChecksTest::ChecksTest() : company_(folder_.path(), 0) {
    const QString path = folder_.file(StagingDatabase::kFileName);
    writeStagingDatabase(path);
    staging_.open(path);
}

void ChecksTest::stage(const QString& table, const QVariantMap& values) {
    insertRow(staging_, table, values);
}

QStringList ChecksTest::statusRows(const QString& table) const {
    return test::statusRows(staging_, table);
}

} // namespace tervano::test
