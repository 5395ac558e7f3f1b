/*
 * Describes the exported tables by reading a schema script's CREATE DOMAIN and CREATE TABLE
 * statements with regular expressions. Domains go into a name-keyed map in statement order, so a
 * table can use only the domains declared before it. Each column's type is resolved through that
 * map or from its own declaration, reduced to a base SQL type, and mapped to the loader's stream
 * field descriptor. The delivered schema is parsed once from the built-in staging statements.
 * Lookups by table or column name ignore case.
 */
#include "ExportSchema.h"

#include "common/LinkError.h"
#include "staging/StagingSchemaScript.h"

#include <QHash>
#include <QRegularExpression>

namespace tervano::exporter {

namespace {

// What a CREATE DOMAIN keeps under its name: the base type, the values of its check list, and its
// literal default.
struct Domain {
    QString sqlType;
    QStringList allowed;
    QVariant defaultValue;
};

// Splits at commas outside parentheses.
QStringList splitTopLevel(const QString& text) {
    // Example: "A VARCHAR(10), B NUMERIC(18,2)" gives "A VARCHAR(10)" and "B NUMERIC(18,2)",
    // because the comma inside "(18,2)" is at depth 1.
    QStringList parts;
    int depth = 0;
    QString current;
    for (const QChar c : text) {
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    // A last part that is only blanks, such as the text after a trailing comma, is not added.
    if (!current.trimmed().isEmpty()) {
        parts.append(current.trimmed());
    }
    return parts;
}

// The part of a type declaration that names the type, without DEFAULT, CHECK, NOT NULL,
// character set and collation, in capitals with blanks normalised.
QString baseType(const QString& declaration) {
    // The regex finds the leftmost keyword, so everything from it to the end goes. Example:
    // "varchar (15) character set utf8 not null" loses its tail, is simplified and upper-cased to
    // "VARCHAR (15)", and the replacements turn it into "VARCHAR(15)".
    static const QRegularExpression kTail(
        QStringLiteral("\\b(DEFAULT|CHECK|NOT\\s+NULL|CHARACTER\\s+SET|COLLATE)\\b.*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString type = declaration;
    type.remove(kTail);
    type = type.simplified().toUpper();
    type.replace(QStringLiteral(" ("), QStringLiteral("("));
    type.replace(QStringLiteral(", "), QStringLiteral(","));
    return type;
}

// A quoted literal is unquoted and its doubled quotes collapse, so 'O''Neil' becomes O'Neil. Other
// text is read as a double, so "0" gives 0.0, and anything else gives a null QVariant.
QVariant literalValue(const QString& literal) {
    const QString text = literal.trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) &&
        text.endsWith(QLatin1Char('\''))) {
        return text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? QVariant(number) : QVariant();
}

Domain readDomain(const QString& rest) {
    Domain domain;
    domain.sqlType = baseType(rest);
    // Only a quoted string or a numeric literal is read as the default; DEFAULT NULL or a default
    // written as a word leaves defaultValue null.
    static const QRegularExpression kDefaultClause(
        QStringLiteral("\\bDEFAULT\\s+('(?:[^']|'')*'|[-0-9.]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto defaultMatch = kDefaultClause.match(rest);
    if (defaultMatch.hasMatch()) {
        domain.defaultValue = literalValue(defaultMatch.captured(1));
    }
    // For "value in ('A', 'B')" the allowed list becomes A, B in their order. A numeric item is
    // stored as its number's text, so 1 becomes "1".
    static const QRegularExpression kCheckList(QStringLiteral("\\bvalue\\s+in\\s*\\(([^)]*)\\)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const auto checkMatch = kCheckList.match(rest);
    if (checkMatch.hasMatch()) {
        for (const QString& item : splitTopLevel(checkMatch.captured(1))) {
            domain.allowed.append(literalValue(item).toString());
        }
    }
    return domain;
}

} // namespace

// A linear scan in column order; the first name that matches wins.
int ExportTable::columnIndex(const QString& column) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(column, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

StreamFieldType streamTypeOfSql(const QString& sqlType) {
    // baseType runs again here, so a raw declaration such as "VARCHAR (15) NOT NULL" works as well
    // as an already reduced type.
    const QString type = baseType(sqlType);
    static const QRegularExpression kSized(
        QStringLiteral("^([A-Z ]+?)\\s*\\((\\d+)(?:,(\\d+))?\\)$"));
    const auto match = kSized.match(type);
    if (match.hasMatch()) {
        const QString name = match.captured(1).trimmed();
        // Only the precision picks the size. Example: "NUMERIC(18,2)" has length 18, so 8 bytes,
        // and "NUMERIC(9,2)" gets 4.
        const int length = match.captured(2).toInt();
        if (name == QLatin1String("VARCHAR") || name == QLatin1String("CHARACTER VARYING")) {
            return streamFieldType(StreamFieldKind::Text, length);
        }
        if (name == QLatin1String("CHAR") || name == QLatin1String("CHARACTER")) {
            return streamFieldType(StreamFieldKind::FixedText, length);
        }
        if (name == QLatin1String("NUMERIC") || name == QLatin1String("DECIMAL")) {
            // Dialect 3 stores up to 4 digits in 2 bytes, up to 9 in 4, the rest in 8.
            const int bytes = length <= 4 ? 2 : length <= 9 ? 4 : 8;
            return streamFieldType(StreamFieldKind::Fixed, bytes);
        }
    } else if (type == QLatin1String("SMALLINT")) {
        return streamFieldType(StreamFieldKind::SmallInt);
    } else if (type == QLatin1String("INTEGER") || type == QLatin1String("INT")) {
        return streamFieldType(StreamFieldKind::Integer);
    } else if (type == QLatin1String("BIGINT")) {
        return streamFieldType(StreamFieldKind::BigInt);
    } else if (type == QLatin1String("FLOAT")) {
        return streamFieldType(StreamFieldKind::Float);
    } else if (type == QLatin1String("DOUBLE PRECISION")) {
        return streamFieldType(StreamFieldKind::Double);
    } else if (type == QLatin1String("DATE")) {
        return streamFieldType(StreamFieldKind::Date);
    } else if (type == QLatin1String("TIME")) {
        return streamFieldType(StreamFieldKind::Time);
    } else if (type == QLatin1String("TIMESTAMP")) {
        return streamFieldType(StreamFieldKind::Timestamp);
    } else if (type == QLatin1String("BOOLEAN")) {
        return streamFieldType(StreamFieldKind::Boolean);
    } else if (type == QLatin1String("BLOB SUB_TYPE TEXT") ||
               type == QLatin1String("BLOB SUB_TYPE 1")) {
        return streamFieldType(StreamFieldKind::TextBlob);
    } else if (type.startsWith(QLatin1String("BLOB"))) {
        return streamFieldType(StreamFieldKind::Blob);
    }
    // A sized type whose name is none of the six above, such as "FLOAT(10)", skips the else-if
    // chain and ends here too.
    throw LinkError(QStringLiteral("Unknown column type %1").arg(sqlType));
}

ExportSchema ExportSchema::fromStatements(const QStringList& statements) {
    ExportSchema schema;
    QHash<QString, Domain> domains;
    static const QRegularExpression kCreateDomain(
        QStringLiteral("^CREATE\\s+DOMAIN\\s+(\\w+)\\s+AS\\s+(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression kCreateTable(
        QStringLiteral("^CREATE\\s+TABLE\\s+(\\w+)\\s*\\((.*)\\)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const QString& text : statements) {
        // simplified folds newlines into single blanks, so the anchored patterns see a multi-line
        // statement as one line, and each column definition holds single blanks.
        QString statement = text.simplified();
        if (statement.endsWith(QLatin1Char(';'))) {
            statement.chop(1);
        }
        if (const auto domain = kCreateDomain.match(statement); domain.hasMatch()) {
            // Names are stored in capitals; a later domain with the same name replaces the earlier
            // one.
            domains.insert(domain.captured(1).toUpper(), readDomain(domain.captured(2)));
            continue;
        }
        // The greedy capture runs up to the last closing parenthesis, so the whole column list,
        // with its nested parentheses, is captured.
        const auto table = kCreateTable.match(statement);
        if (!table.hasMatch()) {
            // Any other statement, such as an index or a grant, is passed over.
            continue;
        }
        ExportTable exported;
        exported.name = table.captured(1).toUpper();
        for (const QString& definition : splitTopLevel(table.captured(2))) {
            // The name ends at the first blank: "CODE VARCHAR(10)" gives CODE. A definition with
            // no blank at all has no type and throws.
            const qsizetype blank = definition.indexOf(QLatin1Char(' '));
            if (blank < 0) {
                throw LinkError(QStringLiteral("Column without a type in table %1: %2")
                                    .arg(exported.name, definition));
            }
            ExportColumn column;
            column.name = definition.left(blank).toUpper();
            const QString declaration = definition.mid(blank + 1).trimmed();
            // For "DM_CODE NOT NULL" the first word is DM_CODE. If it names a known domain, the
            // column takes the domain's type, check list and default.
            const QString firstWord = declaration.section(QLatin1Char(' '), 0, 0).toUpper();
            if (domains.contains(firstWord)) {
                const Domain& domain = domains.value(firstWord);
                column.domain = firstWord;
                column.sqlType = domain.sqlType;
                column.allowed = domain.allowed;
                column.defaultValue = domain.defaultValue;
            } else {
                column.sqlType = baseType(declaration);
            }
            // An unknown type throws here, so nothing of the schema is returned.
            column.streamType = streamTypeOfSql(column.sqlType);
            exported.columns.append(column);
        }
        // Tables are kept in script order. With two tables of the same name, table() and hasTable
        // find the first.
        schema.tables_.append(exported);
    }
    return schema;
}

ExportSchema ExportSchema::fromSql(const QString& script) {
    return fromStatements(splitSqlScript(script));
}

const ExportSchema& ExportSchema::delivered() {
    // A function-local static: it is parsed on the first call and then shared. If that parse
    // throws, the next call tries again.
    static const ExportSchema kSchema = fromStatements(stagingSchemaStatements());
    return kSchema;
}

bool ExportSchema::hasTable(const QString& name) const {
    for (const auto& table : tables_) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

const ExportTable& ExportSchema::table(const QString& name) const {
    for (const auto& table : tables_) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0) {
            return table;
        }
    }
    // Unlike hasTable, a missing table is an error here, so callers that may meet unknown names
    // check hasTable first.
    throw LinkError(QStringLiteral("The ERP exports no table %1").arg(name));
}

} // namespace tervano::exporter
