/*
 * Turns a JSON scenario object into a Scenario and then replays its tables into a BatchWriter.
 * readScenario runs first: it checks the optional identity fields and the damage text, and keeps
 * the "tables" object as it is. fillScenario then walks each table's rows, starts every row with a
 * date, copies each listed key into it, and hands the finished table to the writer.
 */
#include "ExportScenario.h"

#include "common/LinkError.h"

#include <QJsonArray>

namespace tervano::exporter {

Scenario readScenario(const QJsonObject& json) {
    Scenario scenario;
    if (json.contains(QLatin1String("prefix"))) {
        scenario.identity.prefix = json.value(QLatin1String("prefix")).toString();
    }
    if (json.contains(QLatin1String("batch"))) {
        const QJsonValue batch = json.value(QLatin1String("batch"));
        // A JSON number such as 1047 becomes the text "1047" through toInteger rather than a
        // double's text; any other value is taken as a string.
        scenario.identity.number =
            batch.isDouble() ? QString::number(batch.toInteger()) : batch.toString();
    }
    if (json.contains(QLatin1String("date"))) {
        scenario.identity.date =
            QDate::fromString(json.value(QLatin1String("date")).toString(), Qt::ISODate);
        // A date key that is present but empty or malformed throws, while an absent key keeps the
        // identity's default date.
        if (!scenario.identity.date.isValid()) {
            throw LinkError(QStringLiteral("The scenario's date is not yyyy-MM-dd"));
        }
    }
    // A missing "older" key counts as false.
    scenario.options.older = json.value(QLatin1String("older")).toBool(false);
    const QString damage = json.value(QLatin1String("damage")).toString();
    if (!damage.isEmpty()) {
        parseDamage(damage, scenario.options);
    }
    const QJsonValue tables = json.value(QLatin1String("tables"));
    if (!tables.isObject()) {
        throw LinkError(QStringLiteral("The scenario needs an object \"tables\""));
    }
    scenario.tables = tables.toObject();
    return scenario;
}

void fillScenario(BatchWriter& writer, const Scenario& scenario) {
    for (auto it = scenario.tables.begin(); it != scenario.tables.end(); ++it) {
        // A null table gets no builder and no addTable call, unlike an empty list, which still
        // reaches addTable with no rows.
        if (it.value().isNull()) {
            continue;
        }
        if (!it.value().isArray()) {
            throw LinkError(QStringLiteral("Table %1: a list of rows is expected").arg(it.key()));
        }
        TableBuilder builder = writer.builder(it.key());
        for (const QJsonValue& item : it.value().toArray()) {
            if (!item.isObject()) {
                throw LinkError(QStringLiteral("Table %1: every row is an object").arg(it.key()));
            }
            const QJsonObject values = item.toObject();
            // An unparsable TRANSACTIONDATE such as "12/03/2026" does not throw: the date is
            // invalid, so the row falls back to the batch date.
            QDate date = writer.identity().date;
            if (values.contains(QLatin1String("TRANSACTIONDATE"))) {
                date = QDate::fromString(values.value(QLatin1String("TRANSACTIONDATE")).toString(),
                                         Qt::ISODate);
            }
            QList<QVariant> row = builder.newRow(date.isValid() ? date : writer.identity().date);
            for (auto value = values.begin(); value != values.end(); ++value) {
                // Every key is passed to set, TRANSACTIONDATE included, so the column keeps the
                // value the scenario gave.
                builder.set(row, value.key(), value.value().toVariant());
            }
            builder.append(std::move(row));
        }
        // The scenario-wide older flag applies to each table in the same way.
        writer.addTable(builder, scenario.options.older);
    }
}

} // namespace tervano::exporter
