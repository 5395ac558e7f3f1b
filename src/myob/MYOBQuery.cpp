/*
 * Keeps a statement as text lines, finds its ":Name" parameters and runs it through Qt SQL on the
 * MYOB connection. Each text change goes through parametersChanged, which closes an open select,
 * reuses or redoes the parse and rebuilds params_, keeping the values of names that remain.
 * setParam stores a normalised value. execute binds every "?" from the parse's positions onto a
 * QSqlQuery that prepared() makes lazily and makes again when the text changes or a transaction
 * has ended. After open(), rows are read with next and fieldValue until close.
 */
#include "myob/MYOBQuery.h"

#include "common/MYOBText.h"

#include "common/DateText.h"
#include "common/LinkError.h"
#include "common/NumberText.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <limits>
#include <utility>

namespace tervano {

namespace {

bool isNameChar(QChar ch) {
    // Names are letters, digits and underscores, so in ":Card_ID1," the name ends at the comma.
    return ch.isLetterOrNumber() || ch == QLatin1Char('_');
}

// The range is checked on the 64-bit value before narrowing, so 3000000000 is refused rather than
// wrapping to a negative number.
QVariant integerValue(const QString& name, qlonglong number) {
    if (number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max()) {
        throw LinkError(QStringLiteral("The value %1 of parameter %2 does not fit a 32-bit integer")
                            .arg(number)
                            .arg(name));
    }
    return QVariant(static_cast<qint32>(number));
}

// The stored value in one of the five kinds.
QVariant normalised(const QString& name, const QVariant& value) {
    // Invalid and null variants both become an invalid QVariant, which kind() reports as Null.
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        // An invalid date is stored as null, not as an invalid QDate.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case QMetaType::QDateTime: {
        // A date-time keeps only its date; the time of day is dropped.
        const QDate date = value.toDateTime().date();
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case QMetaType::QString:
        // Cleaned here, whoever composed it: a control character must never reach MYOB.
        return QVariant(myobStoredText(value.toString()));
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // These narrow types always fit 32 bits, so they need no range check.
        return QVariant(value.toInt());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // UInt is here because values above 2147483647 do not fit qint32; for example, 4000000000u
        // throws.
        return integerValue(name, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // The comparison stays unsigned: a huge ULongLong turned into qlonglong could become
        // negative and pass integerValue's check.
        if (number > static_cast<qulonglong>(std::numeric_limits<qint32>::max())) {
            throw LinkError(
                QStringLiteral("The value %1 of parameter %2 does not fit a 32-bit integer")
                    .arg(number)
                    .arg(name));
        }
        return QVariant(static_cast<qint32>(number));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(value.toDouble());
    // Any other type, bool included, is refused.
    default:
        throw LinkError(QStringLiteral("Parameter %1 cannot take a value of type %2")
                            .arg(name, QString::fromLatin1(value.typeName())));
    }
}

// What is handed to the driver: an untyped null, or the value itself. Text is never null:
// an empty text is sent as an empty text.
QVariant boundValue(const MYOBParam& param) {
    // A string variant holding a null QString would otherwise reach the driver as a null.
    if (param.kind() == MYOBParamKind::Text && param.value.toString().isNull()) {
        return QVariant(QStringLiteral(""));
    }
    return param.value;
}

} // namespace

MYOBParamKind MYOBParam::kind() const {
    // The kind follows the stored type alone; normalised only produces these four types or an
    // invalid variant.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return MYOBParamKind::Date;
    case QMetaType::QString:
        return MYOBParamKind::Text;
    case QMetaType::Int:
        return MYOBParamKind::Integer;
    case QMetaType::Double:
        return MYOBParamKind::Double;
    default:
        return MYOBParamKind::Null;
    }
}

QString MYOBParam::valueText() const {
    switch (kind()) {
    case MYOBParamKind::Date:
        return DateText().render(value.toDate());
    case MYOBParamKind::Text:
        return value.toString();
    case MYOBParamKind::Integer:
        return QString::number(value.toInt());
    case MYOBParamKind::Double:
        return numberText(value.toDouble());
    case MYOBParamKind::Null:
        break;
    }
    return {};
}

MYOBQuery::MYOBQuery(MYOBConnection& connection, QString name)
    : MYOBDataSet(connection), name_(std::move(name)) {}

void MYOBQuery::setSQL(const QStringList& lines) {
    lines_ = lines;
    parametersChanged();
}

void MYOBQuery::addLine(const QString& line) {
    lines_.append(line);
    parametersChanged();
}

void MYOBQuery::clearSql() {
    lines_.clear();
    parametersChanged();
}

QString MYOBQuery::text() const {
    return lines_.join(QLatin1Char('\n'));
}

qsizetype MYOBQuery::paramIndex(const QString& name) const {
    // Every line sets each of its parameters by name: callers mostly spell it as the
    // statement does, which is found without the case-insensitive comparisons.
    for (qsizetype i = 0; i < params_.size(); ++i) {
        if (params_.at(i).name == name) {
            return i;
        }
    }
    for (qsizetype i = 0; i < params_.size(); ++i) {
        if (params_.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

const MYOBParam* MYOBQuery::findParam(const QString& name) const {
    const qsizetype index = paramIndex(name);
    return index < 0 ? nullptr : &params_.at(index);
}

void MYOBQuery::setParam(const QString& name, const QVariant& value) {
    const qsizetype index = paramIndex(name);
    if (index < 0) {
        throw LinkError(QStringLiteral("Parameter %1 not found in %2").arg(name, name_));
    }
    MYOBParam& param = params_[index];
    // Normalising with the statement's spelling of the name makes any error text use that
    // spelling.
    param.value = normalised(param.name, value);
}

void MYOBQuery::parametersChanged() {
    // close also drops the prepared QSqlQuery, so the next execute prepares again.
    if (open_) {
        close(); // a select's rows are read no further
    }
    const QString statement = text();
    // For example, setSQL(["A"]) parses A. clearSql stashes that parse. setSQL(["A"]) again takes
    // it back from the stash, so "A" is parsed only once.
    if (statement != parsed_.text) {
        Parsed next = statement == stashed_.text ? stashed_ : parse(statement);
        if (!parsed_.text.isEmpty()) {
            stashed_ = std::move(parsed_);
        }
        parsed_ = std::move(next);
    }
    // std::exchange empties params_ but keeps the old values to match against.
    const QList<MYOBParam> previous = std::exchange(params_, {});
    params_.reserve(parsed_.names.size());
    for (const QString& paramName : std::as_const(parsed_.names)) {
        MYOBParam param{paramName, {}};
        for (const MYOBParam& old : previous) {
            // A value carries over when its name survives in any letter case: :cardid's value goes
            // to :CardID; names that vanish lose their values.
            if (old.name.compare(paramName, Qt::CaseInsensitive) == 0) {
                param.value = old.value;
            }
        }
        params_.append(param);
    }
}

MYOBQuery::Parsed MYOBQuery::parse(const QString& statement) {
    Parsed parsed{statement, {}, {}, {}};
    QChar quote;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar ch = statement.at(i);
        // Inside quotes, characters are copied as they are until the same quote character appears.
        // A doubled quote ('') closes and reopens the quote, which gives the same result.
        if (!quote.isNull()) {
            if (ch == quote) {
                quote = QChar();
            }
            parsed.positionalText.append(ch);
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            parsed.positionalText.append(ch);
            continue;
        }
        // A colon starts a name only when a name character follows it and no colon comes just
        // before it, so "a::b" and a lone ":" pass through unchanged.
        const bool startsName = ch == QLatin1Char(':') && i + 1 < statement.size() &&
                                isNameChar(statement.at(i + 1)) &&
                                (i == 0 || statement.at(i - 1) != QLatin1Char(':'));
        if (!startsName) {
            parsed.positionalText.append(ch);
            continue;
        }
        qsizetype end = i + 1;
        while (end < statement.size() && isNameChar(statement.at(end))) {
            ++end;
        }
        const QString paramName = statement.mid(i + 1, end - i - 1);
        // A repeated name, in any letter case, reuses its index: ":A, :b, :a" gives names [A, b]
        // and positions [0, 1, 0].
        qsizetype index = 0;
        while (index < parsed.names.size() &&
               parsed.names.at(index).compare(paramName, Qt::CaseInsensitive) != 0) {
            ++index;
        }
        if (index == parsed.names.size()) {
            parsed.names.append(paramName);
        }
        parsed.positions.append(static_cast<int>(index));
        parsed.positionalText.append(QLatin1Char('?'));
        // i moves to the last character of the name; the loop's ++i then resumes after it.
        i = end - 1;
    }
    return parsed;
}

QSqlQuery& MYOBQuery::prepared() {
    MYOBConnection& link = connection();
    if (!link.isOpen()) {
        throw LinkError(QStringLiteral("The MYOB connection is not open"));
    }
    // A cached query is reused only for the same positional text while the connection's
    // transactionsEnded count is unchanged.
    if (query_ &&
        (preparedText_ != parsed_.positionalText || preparedAfter_ != link.transactionsEnded())) {
        close();
    }
    if (!query_) {
        query_.emplace(link.database());
        // Forward-only fits the one pass that next offers over the rows.
        query_->setForwardOnly(true);
        if (!query_->prepare(parsed_.positionalText)) {
            const QString message = driverMessage(query_->lastError());
            // The query that failed to prepare is dropped, so the next call prepares again.
            query_.reset();
            throw LinkError(message);
        }
        preparedText_ = parsed_.positionalText;
        preparedAfter_ = link.transactionsEnded();
        // A fresh query has nothing bound yet, so bound_ starts empty with it.
        bound_.clear();
    }
    return *query_;
}

void MYOBQuery::execute() {
    // Clearing open_ first means a run that fails leaves no select readable.
    open_ = false;
    QSqlQuery& query = prepared();
    for (qsizetype i = 0; i < parsed_.positions.size(); ++i) {
        // The "?" at position i takes the parameter at positions[i]; for ":A, :b, :a" the bound
        // values are A, b, A.
        bound_.bind(query, static_cast<int>(i), boundValue(params_.at(parsed_.positions.at(i))));
    }
    if (!query.exec()) {
        const QString message = driverMessage(query.lastError());
        close(); // prepared afresh for the next execution, whatever the refusal left
        // Lock refusals, recognised by the driver's message, throw a different error type from
        // other refusals.
        if (isLockRefusal(message)) {
            throw MYOBLockedError(message);
        }
        throw LinkError(message);
    }
}

void MYOBQuery::execSql() {
    execute();
}

void MYOBQuery::open() {
    execute();
    // open_ is set only once execute returns, so a refused run leaves the query closed.
    open_ = true;
}

bool MYOBQuery::next() {
    return open_ && query_ && query_->next();
}

QVariant MYOBQuery::fieldValue(const QString& field) const {
    // isValid is false before the first next and after the last row, so the result is an invalid
    // QVariant then.
    if (!open_ || !query_ || !query_->isValid()) {
        return {};
    }
    return query_->value(field);
}

QStringList MYOBQuery::fieldNames() const {
    QStringList names;
    if (open_ && query_) {
        const QSqlRecord record = query_->record();
        for (int field = 0; field < record.count(); ++field) {
            names.append(record.fieldName(field));
        }
    }
    return names;
}

QList<QMetaType> MYOBQuery::fieldTypes() const {
    QList<QMetaType> types;
    if (open_ && query_) {
        const QSqlRecord record = query_->record();
        for (int field = 0; field < record.count(); ++field) {
            types.append(record.field(field).metaType());
        }
    }
    return types;
}

void MYOBQuery::close() {
    // Clearing query_ and preparedText_ makes prepared() prepare again on the next run.
    query_.reset();
    preparedText_.clear();
    open_ = false;
}

} // namespace tervano
