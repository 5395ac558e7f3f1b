#include "intake/BatchLoader.h"

#include "common/BoundValues.h"
#include "common/LinkFolder.h"
#include "common/ScopedProgress.h"
#include "common/TextHelpers.h"
#include "common/UserInterface.h"
#include "intake/BatchFile.h"
#include "intake/TableStreamColumns.h"
#include "staging/StagingDatabase.h"
#include "tablefile/TableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <utility>
#include <vector>

namespace tervano {

namespace {

// Rows inserted per staging transaction: enough that the commits cost nothing beside the
// inserts, few enough that what the engine keeps per transaction stays small.
constexpr qint64 kRowsPerCommit = 20000;
// Rows read or inserted between two looks at a stop request: well under 1 s at any speed.
constexpr qint64 kRowsPerCheckpoint = 512;

} // namespace

bool BatchLoader::holdsRows(const ByteRegion& stream) {
    if (stream.isEmpty()) {
        return false; // empty, or a text or a number: no table
    }
    try {
        return TableStreamReader(stream).rowCount() > 0;
    } catch (const LinkError&) {
        return true; // unreadable: nothing says its rows are not there
    }
}

QString BatchLoader::unreadFieldsMessage(const QString& batchNumber) const {
    QStringList described;
    for (const UnreadField& field : unreadFields_) {
        described.append(field.name + (field.holdsRows ? QStringLiteral(" (holds rows)")
                                                       : QStringLiteral(" (empty)")));
    }
    return QStringLiteral("Batch No: ") + batchNumber +
           QStringLiteral(" carries fields the link does not read: ") +
           described.join(QStringLiteral(", "));
}

QString BatchLoader::unreadRowsStatus() const {
    QStringList names;
    for (const UnreadField& field : unreadFields_) {
        if (field.holdsRows) {
            names.append(field.name);
        }
    }
    if (names.isEmpty()) {
        return {};
    }
    return QStringLiteral("Field %1 was not read; its rows did not reach MYOB")
        .arg(names.join(QStringLiteral(", ")));
}

BatchLoader::BatchLoader(StagingDatabase& database, UserInterface& ui, UnreadableBatch unreadable)
    : database_(database), ui_(ui), unreadable_(unreadable),
      streams_(batchContainerFields().size()) {}

QString BatchLoader::unusableBatchLogLine(const QString& error, const QString& batchNumber) {
    return error + QLatin1Char('\r') + QStringLiteral("error with Batch No: ") + batchNumber;
}

QString BatchLoader::unusableBatchQuestion(const QString& error, const QString& batchNumber) {
    return unusableBatchLogLine(error, batchNumber) +
           QStringLiteral(", the batch file is not useable and should be deleted. The Batch can "
                          "be reposted within Tervano") +
           QStringLiteral(", do you wish to delete this batch file");
}

void BatchLoader::recordBatchFile(const Batch& batch) {
    database_.execute(
        QStringLiteral("Insert into FINANCIALMASTER (BATCHFILENO) values(:BATCHFILENO)"),
        {{QStringLiteral("BATCHFILENO"), batch.fileName}});
}

void BatchLoader::forgetBatchFile() {
    streams_ = QList<ByteRegion>(batchContainerFields().size());
    recordRead_ = false;
}

bool BatchLoader::loadBatchFile(const Batch& batch) {
    forgetBatchFile();
    notABatch_.clear();
    unreadFields_.clear();
    batchFileDeleted_ = false;
    try {
        // The file as it is, every field it stores, so that fields the link does not know
        // are seen rather than skipped. The table streams stay in the file, each noted by
        // where it lies, and are read from there in pieces when their table loads.
        const TableFileRegions file = readTableFileRegions(batch.path());
        const MemTable container = newBatchContainer();
        QStringList moduleFields;
        for (int stored = 0; stored < file.table.fieldCount(); ++stored) {
            const QString& name = file.table.fields().at(stored).name;
            const bool known = container.fieldIndex(name) >= 0;
            if (known && name.compare(kCreditTermsTable, Qt::CaseInsensitive) != 0) {
                moduleFields.append(name);
            }
            if (!known) {
                unreadFields_.append({name, holdsRows(file.region(0, stored))});
            }
        }
        if (moduleFields.isEmpty()) {
            // Another table file named like a batch (a lookup file, a mapping): acknowledging
            // it would tell the ERP that a batch went through.
            QStringList names;
            for (const FieldDef& field : file.table.fields()) {
                names.append(field.name);
            }
            notABatch_ = batch.fileName +
                         QStringLiteral(" in the pending folder holds none of a batch's module "
                                        "fields, so it is not a batch file (its fields: %1); it "
                                        "was left where it is")
                             .arg(names.isEmpty() ? QStringLiteral("none")
                                                  : names.join(QStringLiteral(", ")));
            ui_.showError(notABatch_);
            return false;
        }
        if (file.table.rowCount() == 0) {
            // A batch always holds its one record; none means the file was cut short, and
            // taking it for an empty batch would acknowledge and archive it unposted.
            throw LinkError(QStringLiteral("Invalid stream format: the batch file holds no "
                                           "complete record"));
        }
        for (int field = 0; field < container.fieldCount(); ++field) {
            const FieldDef& def = container.fields().at(field);
            const int stored = file.table.fieldIndex(def.name);
            if (stored < 0) {
                continue;
            }
            // A field the file stores as another type than a blob or memo holds its value
            // itself, taken as a stream's bytes the way the container's field takes it.
            const ByteRegion region = file.region(0, stored);
            streams_[field] =
                !region.isEmpty()
                    ? region
                    : ByteRegion(MemTable::coerce(def, file.table.value(0, stored)).toByteArray());
        }
        recordRead_ = true;
        return true;
    } catch (const LinkError& error) {
        forgetBatchFile();
        unreadFields_.clear();
        if (unreadable_ == UnreadableBatch::Reported) {
            ui_.showError(error.message());
        } else {
            reportUnusableBatch(error.message(), batch);
        }
        return false;
    }
}

MemTable BatchLoader::mdData() const {
    MemTable container = newBatchContainer();
    if (recordRead_) {
        const int record = container.appendRow();
        for (int field = 0; field < container.fieldCount(); ++field) {
            container.setValue(record, field, streams_.at(field).readAll());
        }
    }
    return container;
}

QStringList BatchLoader::loadBatchTables(const Batch& batch) {
    loadedModules_.clear();
    const ScopedProgress progress(ui_, QStringLiteral("Loading data from batch file..."));
    const QList<FieldDef>& container = batchContainerFields();
    for (int field = 0; field < container.size(); ++field) {
        const QString table = container.at(field).name;
        emptyStagingTable(table);
        const TableLoad load = loadStagingTable(table, field, batch);
        if (load.streamSize >= 1) {
            if (table.compare(kCreditTermsTable, Qt::CaseInsensitive) != 0) {
                loadedModules_.append(table);
            }
            copyRowsToStaging(table);
        }
    }
    return loadedModules_;
}

void BatchLoader::emptyStagingTable(const QString& table) {
    database_.execute(QStringLiteral("delete from ") + table);
}

BatchLoader::TableLoad BatchLoader::loadStagingTable(const QString& table, int field,
                                                     const Batch& batch) {
    streamRetried_ = StreamRead::FirstAttempt;
    closeLoader();
    TableLoad result;
    const ByteRegion stream = streams_.value(field);
    result.streamSize = static_cast<qsizetype>(stream.size());
    if (stream.isEmpty()) {
        result.ok = true;
        return result;
    }
    openLoader(table, stream);
    try {
        readStream(table);
    } catch (const LinkError&) {
        streamRetried_ = StreamRead::Retried;
        closeLoader();
        openLoader(table, stream);
        try {
            readStream(table);
        } catch (const LinkError& second) {
            reportUnusableBatch(second.message(), batch);
            throw BatchLoadAbandoned(second.message());
        }
    }
    result.ok = true;
    return result;
}

QStringList BatchLoader::streamColumns(const ByteRegion& stream, const QString& table) const {
    const QList<StagingColumn> columns = database_.columns(table);
    if (columns.isEmpty()) {
        throw LinkError(QStringLiteral("The staging database has no table ") + table);
    }
    const TableStreamHead head = readTableStreamHead(stream);
    QStringList all;
    for (const auto& column : columns) {
        all.append(column.name);
    }
    if (columns.size() <= head.descriptors.size()) {
        return all;
    }
    // An older export carries fewer fields: keep the columns whose data size and type code
    // match the stream's descriptors in order, passing over the others.
    QStringList kept;
    qsizetype descriptor = 0;
    for (const auto& column : columns) {
        if (descriptor < head.descriptors.size() &&
            streamFieldTypeOf(column) == head.descriptors.at(descriptor)) {
            kept.append(column.name);
            ++descriptor;
        }
    }
    return kept.isEmpty() ? all : kept;
}

QString BatchLoader::buildStreamSelect(const QByteArray& stream, const QString& table) {
    return QStringLiteral("Select ") +
           streamColumns(ByteRegion(stream), table).join(QLatin1Char(',')) +
           QStringLiteral(" from ") + table;
}

void BatchLoader::openLoader(const QString& table, const ByteRegion& stream) {
    const QStringList columns = streamColumns(stream, table);
    // Opening the loader on the emptied table proves the columns are there.
    database_.select(QStringLiteral("Select ") + columns.join(QLatin1Char(',')) +
                     QStringLiteral(" from ") + table);
    loader_ = Loader{table, columns, stream, false};
}

void BatchLoader::closeLoader() {
    loader_ = Loader{};
}

void BatchLoader::readStream(const QString& table) {
    if (beforeStreamRead_) {
        beforeStreamRead_(table);
    }
    TableStreamReader reader(loader_.stream);
    // A field that names a column the select left out means the stream's head and its
    // fields disagree, and a text field cannot fill a number column unchanged: either way
    // the stream does not fit the table, and loading it would store other values than sent.
    const QList<StagingColumn> tableColumns = database_.columns(table);
    for (const auto& field : reader.fields()) {
        const auto column =
            std::find_if(tableColumns.begin(), tableColumns.end(), [&](const StagingColumn& c) {
                return c.name.compare(field.name, Qt::CaseInsensitive) == 0;
            });
        if (column == tableColumns.end()) {
            continue; // a field the table does not have is passed over
        }
        if (indexOfText(field.name, loader_.columns) < 0 ||
            !streamFieldFitsColumn(field.type.kind, *column)) {
            throw LinkError(QStringLiteral("Can't load cache from Stream. Field %1 does not "
                                           "match column %1 of %2")
                                .arg(field.name, table));
        }
    }
    QList<QVariant> values;
    for (qint64 rows = 1; reader.next(values); ++rows) {
        if (rows % kRowsPerCheckpoint == 0) {
            checkpoint();
        }
    }
    loader_.read = true;
}

void BatchLoader::copyRowsToStaging(const QString& table) {
    if (!loader_.read || loader_.table.compare(table, Qt::CaseInsensitive) != 0) {
        throw LinkError(QStringLiteral("No rows of %1 have been read").arg(table));
    }
    const QList<StagingColumn> metadata = database_.columns(table);
    QStringList columns;
    QStringList placeholders;
    std::vector<StagingValueCheck> checks;
    checks.reserve(static_cast<std::size_t>(metadata.size()));
    for (const StagingColumn& column : metadata) {
        columns.append(column.name);
        placeholders.append(QLatin1Char(':') + column.name);
        checks.emplace_back(table, column);
    }
    const QString sql = QStringLiteral("Insert into ") + table + QStringLiteral(" (") +
                        columns.join(QLatin1Char(',')) + QStringLiteral(")") +
                        QStringLiteral(" Values (") + placeholders.join(QLatin1Char(',')) +
                        QStringLiteral(")");

    TableStreamReader reader(loader_.stream);
    // For each column, the stream field that fills it, or -1 to store it empty.
    std::vector<int> source;
    source.reserve(static_cast<std::size_t>(columns.size()));
    for (const QString& column : columns) {
        source.push_back(indexOfText(column, loader_.columns) >= 0 ? reader.fieldIndex(column)
                                                                   : -1);
    }

    // The rows go in chunks of kRowsPerCommit, each in a transaction of its own: the staging
    // engine keeps what a transaction changed until it ends, so one transaction for a table
    // of millions of rows held memory in proportion to them. A load that fails half way
    // leaves part of the table filled, which the next load of any batch empties again; the
    // batch is not posted meanwhile. The insert is prepared inside each transaction so that
    // every execution joins it, and dropped before the commit.
    QSqlDatabase connection = database_.connection();
    QList<QVariant> values;
    qint64 rows = 0;
    bool more = true;
    while (more) {
        if (!connection.transaction()) {
            throw LinkError(StagingDatabase::errorText(connection.lastError()));
        }
        QString failure;
        try {
            QSqlQuery insert(connection);
            if (!insert.prepare(sql)) {
                failure = StagingDatabase::errorText(insert.lastError());
            }
            BoundValues bound; // a value that repeats from the row before is left bound
            qint64 inChunk = 0;
            while (failure.isEmpty() && inChunk < kRowsPerCommit && (more = reader.next(values))) {
                for (std::size_t i = 0; i < source.size() && failure.isEmpty(); ++i) {
                    QVariant value = source[i] >= 0 ? values.at(source[i]) : QVariant();
                    failure = checks[i].problem(value);
                    bound.bind(insert, static_cast<int>(i), std::move(value));
                }
                if (failure.isEmpty() && !insert.exec()) {
                    failure = StagingDatabase::errorText(insert.lastError());
                }
                ++inChunk;
                if (++rows % kRowsPerCheckpoint == 0) {
                    checkpoint();
                }
            }
        } catch (const LinkError& error) {
            failure = error.message();
        } catch (...) {
            connection.rollback(); // a stop asked for, or anything else: nothing half done
            throw;
        }
        if (!failure.isEmpty()) {
            connection.rollback();
            throw LinkError(failure);
        }
        if (!connection.commit()) {
            const QString text = StagingDatabase::errorText(connection.lastError());
            connection.rollback();
            throw LinkError(text);
        }
    }
}

void BatchLoader::checkpoint() const {
    if (checkpoint_) {
        checkpoint_();
    }
}

void BatchLoader::reportUnusableBatch(const QString& error, const Batch& batch) {
    if (!ui_.askYesNo(unusableBatchQuestion(error, batch.number),
                      unusableBatchLogLine(error, batch.number))) {
        return;
    }
    const QString path = batch.path();
    if (QFile::exists(path) && !QFile::remove(path)) {
        ui_.showError(QStringLiteral("The batch file %1 could not be deleted").arg(path));
        return;
    }
    batchFileDeleted_ = true;
}

} // namespace tervano
