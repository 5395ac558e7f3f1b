#pragma once

#include "common/BoundValues.h"
#include "myob/MYOBConnection.h"

#include <QList>
#include <QMetaType>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tervano {

// The kinds of value MYOB's driver is given. A parameter never set is null.
enum class MYOBParamKind { Null, Date, Text, Integer, Double };

struct MYOBParam {
    QString name;
    QVariant value; // QDate, QString, qint32 or double; invalid for null

    MYOBParamKind kind() const;
    // The value as the debug log shows it: dates in the one date text form, numbers with a
    // full stop, null as nothing.
    QString valueText() const;
};

// A statement on the MYOB connection: text lines, sent joined by line breaks, and the named
// parameters (":Name") found in them, in order of first appearance. The parameter list is
// rebuilt whenever the text changes; values of names still present are kept. Text inside
// quotes is not searched for parameters, so literal values may hold colons.
class MYOBQuery final : public MYOBDataSet {
public:
    MYOBQuery(MYOBConnection& connection, QString name);

    const QString& name() const { return name_; }

    const QStringList& sql() const { return lines_; }
    void setSQL(const QStringList& lines);
    void addLine(const QString& line);
    void clearSql();
    QString text() const;

    const QList<MYOBParam>& parameters() const { return params_; }
    // The named parameter (case-insensitive), or nullptr.
    const MYOBParam* findParam(const QString& name) const;
    // Sets a value by name. A QDate (QDateTime: its date), QString, a whole number that fits
    // 32 bits, or a double; an invalid or null QVariant makes the parameter null. Throws
    // LinkError for an unknown name or another kind of value.
    void setParam(const QString& name, const QVariant& value);

    // Runs the statement once with the current values (no result expected). Throws
    // LinkError with the driver's text when the driver refuses it.
    void execSql();
    // Runs a select; its rows are then read with Next and FieldValue.
    void open();
    bool next();
    QVariant fieldValue(const QString& field) const;
    // The names and value types of an open select's columns, in order.
    QStringList fieldNames() const;
    QList<QMetaType> fieldTypes() const;
    bool isOpen() const { return open_; }

    void close() override;

private:
    // Where the parameter of that name (letter case aside) is in params_; -1 when none is.
    qsizetype paramIndex(const QString& name) const;
    void parametersChanged();
    QSqlQuery& prepared();
    void execute();

    QString name_;
    QStringList lines_;
    QList<MYOBParam> params_;
    // A text with every parameter replaced by "?", and the parameter each "?" takes.
    struct Parsed {
        QString text;
        QStringList names;
        QString positionalText;
        QList<int> positions;
    };
    static Parsed parse(const QString& statement);
    // The current text's, and the one before it when that was not empty: the composer clears
    // the statement and sets the same text again for every line.
    Parsed parsed_;
    Parsed stashed_;
    // Prepared for preparedText_ within the connection's transaction preparedAfter_ counts;
    // kept while the text stays the same and no transaction ended.
    std::optional<QSqlQuery> query_;
    // What query_ holds bound: it keeps its values from one execution to the next.
    BoundValues bound_;
    QString preparedText_;
    quint64 preparedAfter_ = 0;
    bool open_ = false;
};

} // namespace tervano
