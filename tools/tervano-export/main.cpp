// tervano-export: writes the files the Tervano ERP exports for the link, for tests, demos
// and benchmarks.
//   tervano-export --scenario FILE --out DIR        a batch described by a JSON scenario
//   tervano-export --generate --seed N --out DIR    a generated batch (and the lookup files)
//   tervano-export --lookups --out DIR              costcentre.lup and taxcodes.lup
// Options for batches: --prefix, --batch, --date, --older, --damage; for --generate also
// --transactions (per module), --rows (staging rows in all), --modules, --no-lookups.
// Prints the path of every file written.

#include "ExportGenerator.h"
#include "ExportScenario.h"
#include "common/LinkError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <cstdio>

using namespace tervano;
using namespace tervano::exporter;

namespace {

// The whole file is read and parsed at once. Invalid JSON and a top-level array both fail the
// object check and throw.
QJsonObject readScenarioFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LinkError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) {
        throw LinkError(
            QStringLiteral("%1: not a JSON scenario: %2").arg(path, error.errorString()));
    }
    return doc.object();
}

// An unset option gives the fallback. Text that is not a whole number, such as "1e6", and a
// negative value such as "-3" both throw.
qint64 numberOption(const QCommandLineParser& parser, const QString& name, qint64 fallback) {
    if (!parser.isSet(name)) {
        return fallback;
    }
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (!ok || value < 0) {
        throw LinkError(QStringLiteral("--%1 needs a number of 0 or more").arg(name));
    }
    return value;
}

// Paths go to stdout one per line, with native separators and in the local 8-bit encoding, so a
// caller can collect every file written.
void printPath(const QString& path) {
    std::fputs(QDir::toNativeSeparators(path).toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes batch and lookup files as the Tervano ERP exports them."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("scenario"), QStringLiteral("Batch described by a JSON scenario."),
         QStringLiteral("file")},
        {QStringLiteral("generate"), QStringLiteral("Generate a batch.")},
        {QStringLiteral("lookups"), QStringLiteral("Write costcentre.lup and taxcodes.lup only.")},
        {QStringLiteral("out"), QStringLiteral("Folder to write into."), QStringLiteral("dir")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the generated data (1)."),
         QStringLiteral("n")},
        {QStringLiteral("transactions"), QStringLiteral("Transactions per module (20)."),
         QStringLiteral("n")},
        {QStringLiteral("rows"), QStringLiteral("Staging rows in all, spread over the modules."),
         QStringLiteral("n")},
        {QStringLiteral("modules"), QStringLiteral("Comma list of modules (all)."),
         QStringLiteral("list")},
        {QStringLiteral("prefix"), QStringLiteral("File name prefix (ACC)."),
         QStringLiteral("text")},
        {QStringLiteral("batch"), QStringLiteral("Batch number (1)."), QStringLiteral("text")},
        {QStringLiteral("date"), QStringLiteral("Export date, yyyy-MM-dd."),
         QStringLiteral("date")},
        {QStringLiteral("older"), QStringLiteral("Streams without the currency columns.")},
        {QStringLiteral("damage"),
         QStringLiteral("truncated, signature or file; optionally :TABLE."),
         QStringLiteral("kind")},
        {QStringLiteral("no-lookups"), QStringLiteral("With --generate: no lookup files.")},
    });
    // process handles --help and unknown options itself and ends the program there, before the try
    // block below is reached.
    parser.process(app);

    try {
        if (!parser.isSet(QStringLiteral("out"))) {
            throw LinkError(QStringLiteral("--out DIR is required"));
        }
        const QString out = parser.value(QStringLiteral("out"));
        // The folder and any missing parents are made before the mode is checked; a folder that
        // already exists counts as success.
        if (!QDir().mkpath(out)) {
            throw LinkError(QStringLiteral("Cannot create %1").arg(out));
        }
        // Exactly one mode: --generate with --lookups gives 2 and no mode gives 0, and both throw.
        const int modes = int(parser.isSet(QStringLiteral("scenario"))) +
                          int(parser.isSet(QStringLiteral("generate"))) +
                          int(parser.isSet(QStringLiteral("lookups")));
        if (modes != 1) {
            throw LinkError(
                QStringLiteral("Give exactly one of --scenario, --generate, --lookups"));
        }
        if (parser.isSet(QStringLiteral("lookups"))) {
            for (const QString& path : writeLookupFiles(out)) {
                printPath(path);
            }
            return 0;
        }

        // Without --scenario this stays default-constructed. The options below then override the
        // file's values field by field, so the command line wins.
        Scenario scenario;
        if (parser.isSet(QStringLiteral("scenario"))) {
            scenario = readScenario(readScenarioFile(parser.value(QStringLiteral("scenario"))));
        }
        if (parser.isSet(QStringLiteral("prefix"))) {
            scenario.identity.prefix = parser.value(QStringLiteral("prefix"));
        }
        if (parser.isSet(QStringLiteral("batch"))) {
            scenario.identity.number = parser.value(QStringLiteral("batch"));
        }
        if (parser.isSet(QStringLiteral("date"))) {
            scenario.identity.date =
                QDate::fromString(parser.value(QStringLiteral("date")), Qt::ISODate);
            if (!scenario.identity.date.isValid()) {
                throw LinkError(QStringLiteral("--date needs yyyy-MM-dd"));
            }
        }
        // The flag can only switch older on; it never clears an "older": true from the scenario.
        if (parser.isSet(QStringLiteral("older"))) {
            scenario.options.older = true;
        }
        if (parser.isSet(QStringLiteral("damage"))) {
            // Parsed after any damage the scenario file gave, into the same options.
            parseDamage(parser.value(QStringLiteral("damage")), scenario.options);
        }

        // The writer is built only after every identity override, so it sees the final prefix,
        // number and date.
        BatchWriter writer(scenario.identity);
        if (parser.isSet(QStringLiteral("generate"))) {
            GenerateOptions options;
            // The defaults are seed 1, 20 transactions per module and 0 total rows.
            options.seed = static_cast<quint64>(numberOption(parser, QStringLiteral("seed"), 1));
            options.transactions =
                static_cast<int>(numberOption(parser, QStringLiteral("transactions"), 20));
            options.totalRows = numberOption(parser, QStringLiteral("rows"), 0);
            // Without --modules the value is empty, and split yields a list holding one empty
            // string.
            options.modules = parser.value(QStringLiteral("modules")).split(QLatin1Char(','));
            options.older = scenario.options.older;
            generateBatch(writer, options);
            // Lookup paths are printed before the batch file's path, which is written last.
            if (!parser.isSet(QStringLiteral("no-lookups"))) {
                for (const QString& path : writeLookupFiles(out)) {
                    printPath(path);
                }
            }
        } else {
            fillScenario(writer, scenario);
        }
        // The batch file is written after generation or filling, with the options that carry older
        // and damage.
        printPath(writer.writeFile(out, scenario.options));
        return 0;
    } catch (const LinkError& error) {
        std::fprintf(stderr, "tervano-export: %s\n", error.what());
        return 1;
    }
}
