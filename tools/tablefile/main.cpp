// tablefile: looks into and makes the link's table files (settings, mappings, lookups,
// batches, acknowledgements).
//   tablefile dump FILE         prints fields and rows as JSON
//   tablefile build JSON FILE   writes a table file from that JSON form

#include "common/LinkError.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableJson.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <cstdio>

using namespace tervano;

namespace {

int usage() {
    std::fputs("usage: tablefile dump FILE\n       tablefile build JSON FILE\n", stderr);
    return 2;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LinkError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    }
    return file.readAll();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 3 && args.at(1) == QLatin1String("dump")) {
            const MemTable table = readTableFile(readFile(args.at(2)));
            std::fputs(
                QJsonDocument(tableToJson(table)).toJson(QJsonDocument::Indented).constData(),
                stdout);
            return 0;
        }
        if (args.size() == 4 && args.at(1) == QLatin1String("build")) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(readFile(args.at(2)), &error);
            if (!doc.isObject()) {
                throw LinkError(QStringLiteral("%1: not a JSON table: %2")
                                    .arg(args.at(2), error.errorString()));
            }
            saveTableFile(tableFromJson(doc.object()), args.at(3));
            return 0;
        }
    } catch (const LinkError& error) {
        std::fprintf(stderr, "tablefile: %s\n", error.what());
        return 1;
    }
    return usage();
}
