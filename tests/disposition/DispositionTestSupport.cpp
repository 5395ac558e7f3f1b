/*
 * Helpers shared by the database tests. They make sure a Qt application object exists, and they
 * write an empty staging database by copying one template built once per process. They also insert
 * rows by named parameters and read back each row's status fields as text.
 */
#include "DispositionTestSupport.h"

#include "staging/StagingDatabase.h"
#include "staging/StagingSchemaScript.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <memory>
#include <stdexcept>

namespace tervano::test {

// Creates the application only if there is none. argc and argv are static because QCoreApplication
// keeps using them for its whole life.
void ensureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_disposition";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

void writeEmptyStagingDatabase(const QString& path) {
    ensureApplication();
    // The template folder is static and lives for the whole process, so the schema script runs
    // once and each later call only copies the file.
    static std::unique_ptr<TempFolder> templates;
    if (!templates) {
        templates = std::make_unique<TempFolder>();
    }
    const QString templatePath = templates->file(QStringLiteral("empty.fdb"));
    if (!QFile::exists(templatePath)) {
        CreateStagingDatabase(templatePath);
    }
    // QFile::copy does not overwrite, so path must not exist yet; a failed copy throws.
    if (!QFile::copy(templatePath, path)) {
        throw std::runtime_error("cannot copy the staging database template");
    }
    // Gives the owner read and write on the copy, so the test can write to it whatever permissions
    // the template had.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Each key becomes a column and a ":key" placeholder, and the map itself is bound by those names.
// An empty map gives an insert with no columns.
void insertRow(StagingDatabase& database, const QString& table, const QVariantMap& values) {
    QStringList columns;
    QStringList parameters;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns.append(it.key());
        parameters.append(QLatin1Char(':') + it.key());
    }
    database.execute(
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(table, columns.join(QLatin1Char(',')), parameters.join(QLatin1Char(','))),
        values);
}

QStringList statusRows(const StagingDatabase& database, const QString& table) {
    QSqlQuery query = database.select(
        QStringLiteral("select SYSUNIQUEID, TRANSACTIONSTATUS, TRANSACTIONMESSAGE from ") + table +
        QStringLiteral(" order by SYSUNIQUEID"));
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // Reads exactly the three selected columns and shows a null as "<null>", so a null can be
        // told apart from empty text.
        for (int i = 0; i < 3; ++i) {
            values.append(query.value(i).isNull() ? QStringLiteral("<null>")
                                                  : query.value(i).toString());
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

} // namespace tervano::test
