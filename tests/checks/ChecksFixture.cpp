#include "ChecksFixture.h"

#include "StagingTestSupport.h"

#include <QSqlQuery>

namespace tervano::test {

ChecksTest::ChecksTest() : company(folder.path(), 0) {
    const QString path = folder.file(StagingDatabase::FileName);
    writeStagingDatabase(path);
    staging.open(path);
}

void ChecksTest::stage(const QString& table, const QVariantMap& values) {
    insertRow(staging, table, values);
}

QStringList ChecksTest::statusRows(const QString& table) const {
    return test::statusRows(staging, table);
}

} // namespace tervano::test
