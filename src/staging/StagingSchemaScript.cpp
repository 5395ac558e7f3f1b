/*
 * Builds a new staging database file through the Firebird client API and runs the schema script
 * compiled into the program's resources. createStagingDatabase loads and splits the script with
 * splitSqlScript and creates an empty file under a temporary name beside the target. It then turns
 * forced writes off, runs every statement through a StagingDatabase, turns forced writes back on
 * and stores the page cache size in the header, and only then renames the file into place. Header
 * settings are changed by attaching with extra parameter bytes and detaching at once, and every
 * engine failure becomes a LinkError carrying the engine's messages.
 */
#include "staging/StagingSchemaScript.h"

#include "common/LinkError.h"
#include "staging/StagingDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <ibase.h>

namespace tervano {

namespace {

// Reads a script from the resources under :/schema/; a script missing there is reported as a
// LinkError, since no database can be built without it.
QString resourceText(const QString& name) {
    QFile file(QStringLiteral(":/schema/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LinkError(QStringLiteral("The staging schema ") + name +
                        QStringLiteral(" is missing from the program"));
    }
    return QString::fromUtf8(file.readAll());
}

// fb_interpret writes one message per call, advances the vector past it and returns 0 after the
// last, so every message of the status vector ends up joined with " - ".
QString firebirdErrorText(const ISC_STATUS* status) {
    QStringList parts;
    const ISC_STATUS* vector = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0) {
        parts.append(QString::fromLocal8Bit(buffer));
    }
    return parts.join(QStringLiteral(" - "));
}

// A text inside single quotes of a statement.
QByteArray quoted(const QByteArray& text) {
    QByteArray result = text;
    // A quote inside the text is doubled, so it's becomes 'it''s' and cannot end the literal
    // early.
    result.replace('\'', "''");
    return '\'' + result + '\'';
}

void createEmptyDatabase(const QString& path, const StagingLogin& login) {
    // Dialect 3, no default character set (text is kept as the bytes Tervano exports), the
    // page size the engine uses by default.
    const QByteArray statement =
        "CREATE DATABASE " + quoted(QFile::encodeName(QDir::toNativeSeparators(path))) + " USER " +
        quoted(login.user.toUtf8()) + " PASSWORD " + quoted(login.password.toUtf8()) +
        " PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE";
    // CREATE DATABASE needs no attachment or transaction, so both handles start at zero; the call
    // leaves the new database attached to the handle, which is detached at once before the next
    // step attaches again.
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    isc_tr_handle transaction = 0;
    if (isc_dsql_execute_immediate(status, &database, &transaction, 0, statement.constData(),
                                   SQL_DIALECT_V6, nullptr) != 0) {
        throw LinkError(firebirdErrorText(status));
    }
    if (isc_detach_database(status, &database) != 0) {
        throw LinkError(firebirdErrorText(status));
    }
}

// Attaches to the file with the login and the extra parameters, and detaches again: the way
// settings kept in the database header are changed.
void attachWith(const QString& path, const StagingLogin& login, const QByteArray& extra) {
    // Each length goes into the parameter block as a single byte, so user and password are cut to
    // 255 bytes to fit it.
    const QByteArray user = login.user.toUtf8().left(255);
    const QByteArray password = login.password.toUtf8().left(255);
    QByteArray parameters;
    parameters.append(char(isc_dpb_version1));
    parameters.append(char(isc_dpb_user_name));
    parameters.append(char(user.size()));
    parameters.append(user);
    parameters.append(char(isc_dpb_password));
    parameters.append(char(password.size()));
    parameters.append(password);
    parameters.append(extra);
    const QByteArray file = QFile::encodeName(QDir::toNativeSeparators(path));
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    if (isc_attach_database(status, 0, file.constData(), &database,
                            static_cast<short>(parameters.size()), parameters.constData()) != 0) {
        throw LinkError(firebirdErrorText(status));
    }
    if (isc_detach_database(status, &database) != 0) {
        throw LinkError(firebirdErrorText(status));
    }
}

// Whether the engine waits for every page write to reach the disk. Building the schema
// commits some fifty statements, each of which would wait for the disk; the finished file
// is switched back to waiting writes, as a database the link relies on must be.
void setForcedWrites(const QString& path, const StagingLogin& login, bool forced) {
    // Tag, a one-byte length of 1, then the value: 1 turns forced writes on, 0 turns them off.
    QByteArray extra;
    extra.append(char(isc_dpb_force_write));
    extra.append(char(1));
    extra.append(char(forced ? 1 : 0));
    attachWith(path, login, extra);
}

QString temporaryPathBeside(const QString& path) {
    const QFileInfo info(path);
    // The name starts with a dot and ends in a random 64-bit number in hex, so staging.fdb becomes
    // .staging.fdb.<hex>.tmp in the same folder as the target.
    return info.dir().filePath(QStringLiteral(".") + info.fileName() + QLatin1Char('.') +
                               QString::number(QRandomGenerator::global()->generate64(), 16) +
                               QStringLiteral(".tmp"));
}

} // namespace

void setStagingPageBuffers(const QString& path, const StagingLogin& login, quint32 pages) {
    QByteArray extra;
    extra.append(char(isc_dpb_set_page_buffers));
    // The value takes four bytes, least significant first: 8192 (0x2000) is written as 00 20 00
    // 00.
    extra.append(char(4));
    for (int shift = 0; shift < 32; shift += 8) {
        extra.append(char((pages >> shift) & 0xFF));
    }
    attachWith(path, login, extra);
}

QStringList stagingSchemaStatements() {
    return splitSqlScript(resourceText(QStringLiteral("staging.sql")));
}

QStringList olderShapeStatements() {
    return splitSqlScript(resourceText(QStringLiteral("older-shapes.sql")));
}

QStringList splitSqlScript(const QString& script) {
    QStringList statements;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        // Inside quotes every character is kept and only the same quote closes them; a doubled
        // quote closes and at once reopens, so it stays inside the text.
        if (!quote.isNull()) {
            current += c;
            if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        // Reached only outside quotes, so a double dash inside a literal stays text. The comment
        // is skipped up to its line end and a newline takes its place, keeping the statement's
        // line breaks; the loop's increment then steps past the script's own newline.
        if (c == QLatin1Char('-') && i + 1 < script.size() && script[i + 1] == QLatin1Char('-')) {
            while (i < script.size() && script[i] != QLatin1Char('\n')) {
                ++i;
            }
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char(';')) {
            // A semicolon with only blanks or comments before it yields no statement.
            if (!current.trimmed().isEmpty()) {
                statements.append(current.trimmed());
            }
            current.clear();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        }
        current += c;
    }
    // A last statement without a closing semicolon is kept too.
    if (!current.trimmed().isEmpty()) {
        statements.append(current.trimmed());
    }
    return statements;
}

void createStagingDatabase(const QString& path, StagingShape shape, const StagingLogin& login) {
    // The path is made absolute first, so the checks, the temporary file and the final rename all
    // refer to the same folder.
    const QString target = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(target)) {
        throw LinkError(QStringLiteral("The file ") + QDir::toNativeSeparators(target) +
                        QStringLiteral(" exists already"));
    }
    if (!QFileInfo(target).dir().exists()) {
        throw LinkError(QStringLiteral("The folder ") +
                        QDir::toNativeSeparators(QFileInfo(target).absolutePath()) +
                        QStringLiteral(" does not exist"));
    }
    // The scripts are read and split before any file is written, so a missing script leaves no
    // file behind.
    QStringList statements = stagingSchemaStatements();
    if (shape == StagingShape::Older) {
        statements += olderShapeStatements();
    }

    // The engine reads its lock and temporary folders at its first use in the process.
    prepareFirebirdEnvironment();
    const QString temporary = temporaryPathBeside(target);
    try {
        createEmptyDatabase(temporary, login);
        setForcedWrites(temporary, login, false);
        StagingDatabase database;
        database.open(temporary, login);
        for (const QString& statement : statements) {
            try {
                database.execute(statement);
            } catch (const LinkError& error) {
                // The engine's text is followed by the first line of the failing statement, so the
                // message shows which statement of the script failed.
                throw LinkError(error.message() + QLatin1Char('\n') +
                                statement.section(QLatin1Char('\n'), 0, 0));
            }
        }
        database.close();
        setForcedWrites(temporary, login, true);
        setStagingPageBuffers(temporary, login);
    } catch (const LinkError&) {
        // Any LinkError along the way removes the half-built temporary file before the error is
        // passed on.
        QFile::remove(temporary);
        throw;
    }
    // QFile::rename does not overwrite, so a file that appeared at the target since the first
    // check makes this fail, and the temporary file is removed rather than left beside it.
    if (!QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        throw LinkError(QStringLiteral("Cannot move the new database to ") +
                        QDir::toNativeSeparators(target));
    }
}

} // namespace tervano
