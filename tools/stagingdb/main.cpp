// stagingdb: writes new staging databases (zudavo.fdb) from the delivered schema.
//
//   stagingdb create PATH           the schema of this release
//   stagingdb create --older PATH   the older shapes that the link upgrades when it opens them

#include "common/LinkError.h"
#include "staging/StagingSchemaScript.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

int usage() {
    std::fputs("usage: stagingdb create [--older] PATH\n"
               "  Writes a new, empty staging database at PATH (which must not exist).\n"
               "  --older  gives it the older table shapes and domain checks that the link\n"
               "           upgrades when it opens the database.\n"
               "  The administrator password is taken from TERVANOMYOB_FB_PASSWORD when set.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.takeFirst() != QLatin1String("create")) {
        return usage();
    }
    tervano::StagingShape shape = tervano::StagingShape::Current;
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--older")) {
        shape = tervano::StagingShape::Older;
        arguments.removeFirst();
    }
    if (arguments.size() != 1 || arguments.first().isEmpty()) {
        return usage();
    }
    try {
        tervano::createStagingDatabase(arguments.first(), shape);
    } catch (const tervano::LinkError& error) {
        std::fprintf(stderr, "stagingdb: %s\n", error.what());
        return 1;
    }
    return 0;
}
