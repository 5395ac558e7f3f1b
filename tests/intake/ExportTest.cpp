/*
 * Checks the export side of the link: the delivered export schema against the staging database
 * columns, how SQL column declarations map to stream field types, how batch file names split into
 * prefix and number, and the tervano-export and tablefile programs run as child processes. Other
 * tests drive the generator in process through BatchWriter. One generates an older batch, damages
 * its bytes with parsed damage options and reads them back with the table file and table stream
 * readers. Another feeds JSON scenarios that must each be rejected with LinkError.
 */
#include "ExportGenerator.h"
#include "ExportReference.h"
#include "IntakeFixture.h"
#include "common/LinkError.h"
#include "intake/BatchFile.h"
#include "intake/TableStreamColumns.h"
#include "tablefile/TableFile.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace tervano;
using namespace tervano::test;

// Empty subclass so TEST_F gets the fixture's opened staging database under its own suite name.
class ExportToStaging : public IntakeFixture {};

// The ERP's writer and the loader's matching must describe every column alike; otherwise an
// older stream would be matched against the wrong columns.
TEST_F(ExportToStaging, ExportedFieldsDescribeTheStagingColumnsAlike) {
    const auto& schema = exporter::ExportSchema::delivered();
    for (const QString& table : batchContainerTables()) {
        SCOPED_TRACE(table.toStdString());
        const QList<StagingColumn> columns = database_.columns(table);
        const auto& exported = schema.table(table).columns;
        // Columns are compared by position, so each exported list must match the staging table in
        // length and order; the ASSERT ends the test before the loop could index past the shorter
        // list.
        ASSERT_EQ(exported.size(), columns.size());
        for (qsizetype i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(exported.at(i).name, columns.at(i).name);
            // streamFieldTypeOf derives the type from the staging column, so a column whose name
            // matches but whose width or kind differs still fails.
            EXPECT_EQ(exported.at(i).streamType, streamFieldTypeOf(columns.at(i)))
                << columns.at(i).name.toStdString();
        }
    }
}

TEST(StreamTypes, DeclaredTypesAndMetadataShareOneNumbering) {
    struct Case {
        const char* sql;
        StreamFieldType type;
    };
    // For NUMERIC and DECIMAL the size follows the precision: 18 digits give 8 bytes, 9 give 4 and
    // 4 give 2. VARCHAR and CHAR take their declared length as the size, and trailing clauses such
    // as CHARACTER SET or DEFAULT leave the result unchanged.
    const Case cases[] = {
        {"VARCHAR (15) CHARACTER SET NONE", {15, StreamFieldKind::Text}},
        {"CHAR(3)", {3, StreamFieldKind::FixedText}},
        {"NUMERIC(18,2)", {8, StreamFieldKind::Fixed}},
        {"DECIMAL(9,2)", {4, StreamFieldKind::Fixed}},
        {"NUMERIC(4,1)", {2, StreamFieldKind::Fixed}},
        {"SMALLINT", {2, StreamFieldKind::SmallInt}},
        {"INTEGER", {4, StreamFieldKind::Integer}},
        {"BIGINT", {8, StreamFieldKind::BigInt}},
        {"DOUBLE PRECISION", {8, StreamFieldKind::Double}},
        {"FLOAT", {4, StreamFieldKind::Float}},
        {"DATE", {4, StreamFieldKind::Date}},
        {"TIMESTAMP DEFAULT CURRENT_TIMESTAMP", {8, StreamFieldKind::Timestamp}},
        {"BLOB SUB_TYPE TEXT", {8, StreamFieldKind::TextBlob}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exporter::streamTypeOfSql(QString::fromLatin1(c.sql)), c.type) << c.sql;
    }
    // A type with no mapping is an error, not a default kind.
    EXPECT_THROW(exporter::streamTypeOfSql(QStringLiteral("GEOMETRY")), LinkError);
}

TEST(BatchFileNames, NumberAndPrefixComeFromTheFirstUnderscore) {
    struct Case {
        const char* name;
        const char* prefix;
        const char* number;
    };
    // Only the first underscore splits: ACC_2_15 keeps 2_15 as the number and ACC.V2_7 keeps the
    // dot in the prefix. A name with no underscore has an empty prefix, and a .dat extension is
    // dropped from the number when present.
    const Case cases[] = {
        {"ACC_1047.dat", "ACC", "1047"}, {"1047.dat", "", "1047"}, {"ACC_2_15.dat", "ACC", "2_15"},
        {"ACC.V2_7.dat", "ACC.V2", "7"}, {"ACC_12", "ACC", "12"},  {"_5.dat", "", "5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getBatchPrefix(QString::fromLatin1(c.name)), QLatin1String(c.prefix)) << c.name;
        EXPECT_EQ(getBatchNumber(QString::fromLatin1(c.name)), QLatin1String(c.number)) << c.name;
    }
}

TEST(ExportTool, WritesABatchThatTablefileShowsAsTwentyFields) {
    TempFolder folder;
    // Runs the export program into its own subfolder and returns the bytes of the ACC_1.dat it
    // wrote there, so runs can be compared byte for byte.
    auto generate = [&](const QString& out, const char* seed) {
        const ProcessResult result =
            runProgram(binPath(QStringLiteral("tervano-export")),
                       {QStringLiteral("--generate"), QStringLiteral("--seed"),
                        QString::fromLatin1(seed), QStringLiteral("--transactions"),
                        QStringLiteral("2"), QStringLiteral("--out"), folder.file(out)});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return readBytes(QDir(folder.file(out)).filePath(QStringLiteral("ACC_1.dat")));
    };
    const QByteArray first = generate(QStringLiteral("a"), "11");
    // The same seed must give identical bytes in a separate folder; a different seed must give
    // different bytes.
    EXPECT_EQ(generate(QStringLiteral("b"), "11"), first);
    EXPECT_NE(generate(QStringLiteral("c"), "12"), first);

    // tablefile dump prints the file as JSON with fields and rows arrays. The batch must show one
    // row whose 20 fields carry the batch container names and types, in the same order.
    const ProcessResult dump =
        runProgram(binPath(QStringLiteral("tablefile")),
                   {QStringLiteral("dump"), folder.file(QStringLiteral("a/ACC_1.dat"))});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(dump.out).object();
    const QJsonArray fields = json.value(QLatin1String("fields")).toArray();
    ASSERT_EQ(fields.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(fields.at(i).toObject().value(QLatin1String("name")).toString(),
                  batchContainerTables().at(i));
        EXPECT_EQ(fields.at(i).toObject().value(QLatin1String("type")).toString(),
                  fieldTypeName(batchContainerFields().at(i).type));
    }
    EXPECT_EQ(json.value(QLatin1String("rows")).toArray().size(), 1);
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("a/costcentre.lup"))));

    // An unknown module fails the whole run with exit code 1 and names the module on standard
    // error.
    const ProcessResult unknown =
        runProgram(binPath(QStringLiteral("tervano-export")),
                   {QStringLiteral("--generate"), QStringLiteral("--modules"),
                    QStringLiteral("NOSUCHMODULE"), QStringLiteral("--out"), folder.path()});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("Unknown module NOSUCHMODULE"));
}

TEST(ExportTool, LookupFilesCarryTheFieldsTheLinkReads) {
    TempFolder folder;
    // The returned paths are taken by position: the first is read as cost centres and the second
    // as tax codes, each into a MemTable with the two fields the link reads.
    const QStringList paths = exporter::writeLookupFiles(folder.path());
    MemTable costCentres({{QStringLiteral("CostCentreCode"), FieldType::String, 50},
                          {QStringLiteral("CostCentreDescription"), FieldType::String, 100}});
    loadTableFile(costCentres, paths.at(0));
    MemTable taxCodes({{QStringLiteral("TaxCode"), FieldType::String, 10},
                       {QStringLiteral("CodeDescription"), FieldType::String, 50}});
    loadTableFile(taxCodes, paths.at(1));
    ASSERT_EQ(costCentres.rowCount(), exporter::costCentres().size());
    ASSERT_EQ(taxCodes.rowCount(), exporter::taxCodes().size());
    // Every code a generated batch uses is in the lookup files, so a demo can map them all.
    QStringList codes;
    for (int row = 0; row < costCentres.rowCount(); ++row) {
        EXPECT_FALSE(costCentres.text(row, QStringLiteral("CostCentreDescription")).isEmpty());
        codes.append(costCentres.text(row, QStringLiteral("CostCentreCode")));
    }
    for (const auto& profile : exporter::moduleProfiles()) {
        for (const QString& code : profile.debitCentres + profile.creditCentres) {
            EXPECT_TRUE(codes.contains(code)) << code.toStdString();
        }
    }
    // The standard tax code is expected in the first row of the tax code file.
    EXPECT_EQ(taxCodes.text(0, QStringLiteral("TaxCode")), exporter::standardTaxCode());
}

TEST(ExportTool, OlderAndDamagedVariants) {
    exporter::BatchWriter writer(exporter::BatchIdentity{});
    exporter::GenerateOptions options;
    options.modules = {QStringLiteral("SALESINVOICES"), QStringLiteral("FINANCIALSUPPLIERS")};
    options.transactions = 2;
    // The SALESINVOICES module writes the FINANCIALSALESINVOICES stream, and the credit terms
    // table is written alongside the requested modules.
    options.older = true;
    exporter::generateBatch(writer, options);
    EXPECT_EQ(writer.streams().keys(),
              (QStringList{kCreditTermsTable, QStringLiteral("FINANCIALSALESINVOICES"),
                           QStringLiteral("FINANCIALSUPPLIERS")}));
    const TableStream sales =
        readTableStream(writer.streams().value(QStringLiteral("FINANCIALSALESINVOICES")));
    // The older layout has no currency columns, so looking them up gives -1.
    EXPECT_EQ(sales.fieldIndex(QStringLiteral("CURRENCYCODE")), -1);
    EXPECT_EQ(sales.fieldIndex(QStringLiteral("EXCHANGERATE")), -1);
    EXPECT_GE(sales.rowCount(), 2);

    // Builds the file bytes with one parsed damage option, reads them back as a table file, and
    // returns the raw FINANCIALSUPPLIERS stream from row 0.
    auto streamOf = [&](const char* damage) {
        exporter::WriteOptions write;
        exporter::parseDamage(QString::fromLatin1(damage), write);
        return readTableFile(writer.fileBytes(write))
            .value(0, QStringLiteral("FINANCIALSUPPLIERS"))
            .toByteArray();
    };
    try {
        readTableStreamHead(streamOf("signature"));
        ADD_FAILURE() << "signature kept";
    } catch (const LinkError& error) {
        EXPECT_EQ(error.message(), streamSignatureMessage());
    }
    // A truncated stream keeps its head, so only the full read fails. Naming another table after
    // the colon leaves the suppliers stream intact.
    const QByteArray truncated = streamOf("truncated");
    EXPECT_NO_THROW(readTableStreamHead(truncated));
    EXPECT_THROW(readTableStream(truncated), LinkError);
    EXPECT_NO_THROW(readTableStream(streamOf("truncated:FINANCIALSALESINVOICES")));

    // The file damage breaks the container itself, so the table file reader fails before any
    // stream is reached.
    exporter::WriteOptions notATableFile;
    exporter::parseDamage(QStringLiteral("file"), notATableFile);
    EXPECT_THROW(readTableFile(writer.fileBytes(notATableFile)), LinkError);
    // An unknown damage word is rejected when parsed. Truncating a table the batch does not
    // contain is rejected only when the bytes are built.
    EXPECT_THROW(exporter::parseDamage(QStringLiteral("shredded"), notATableFile), LinkError);
    exporter::WriteOptions missing;
    exporter::parseDamage(QStringLiteral("truncated:FINANCIALJOBISSUES"), missing);
    EXPECT_THROW(writer.fileBytes(missing), LinkError);
}

TEST(ExportTool, ScenarioRowsNameKnownColumnsOnly) {
    exporter::BatchWriter writer(exporter::BatchIdentity{});
    // Parses the JSON, reads it as a scenario and fills the writer; each case below must throw
    // LinkError in one of these steps.
    auto fill = [&](const char* json) {
        exporter::fillScenario(
            writer, exporter::readScenario(QJsonDocument::fromJson(QByteArray(json)).object()));
    };
    EXPECT_THROW(fill(R"({"tables": {"FINANCIALSALESINVOICES": [{"NOSUCHCOLUMN": 1}]}})"),
                 LinkError);
    EXPECT_THROW(fill(R"({"tables": {"FINANCIALMASTER": []}})"), LinkError);
    // Dates given as day/month/year text and non-numeric amounts are rejected, as is a tables
    // value that is an array instead of an object.
    EXPECT_THROW(
        fill(R"({"tables": {"FINANCIALSALESINVOICES": [{"TRANSACTIONDATE": "12/03/2026"}]}})"),
        LinkError);
    EXPECT_THROW(fill(R"({"tables": {"FINANCIALSALESINVOICES": [{"FINANCIALINCOME": "lots"}]}})"),
                 LinkError);
    EXPECT_THROW(fill(R"({"tables": []})"), LinkError);
}
