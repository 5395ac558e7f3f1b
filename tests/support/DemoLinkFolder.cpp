#include "support/DemoLinkFolder.h"

#include <gtest/gtest.h>

namespace tervano::test {

DemoLinkFolder::DemoLinkFolder() {
    const auto made =
        runProgram(QStringLiteral("bash"), {sourcePath(QStringLiteral("scripts/demo-folder.sh")),
                                            dir(), QStringLiteral(TERVANO_BIN_DIR)});
    if (made.exitCode != 0) {
        ADD_FAILURE() << "demo-folder.sh failed: " << made.err.toStdString();
    }
}

QStringList DemoLinkFolder::environment(const QStringList& extra) const {
    return QStringList{QStringLiteral("TERVANOMYOB_HOME=") + dir(),
                       QStringLiteral("ODBCSYSINI=") + file(QStringLiteral("odbc"))} +
           extra;
}

void DemoLinkFolder::useInThisProcess() const {
    qputenv("TERVANOMYOB_HOME", dir().toLocal8Bit());
    qputenv("ODBCSYSINI", file(QStringLiteral("odbc")).toLocal8Bit());
}

int DemoLinkFolder::count(const QString& statement) const {
    const auto result =
        runProgram(binPath(QStringLiteral("myob-sandbox")),
                   {QStringLiteral("sql"), file(QStringLiteral("demo.myo")), statement});
    const QStringList lines =
        QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result.exitCode == 0 && lines.size() > 1 ? lines.at(1).toInt() : -1;
}

} // namespace tervano::test
