#include "myob/MYOBLink.h"

namespace tervano {

QStringList DebugLogLines(const MYOBQuery& query) {
    QStringList lines = query.SQL();
    for (const MYOBParam& param : query.Parameters()) {
        lines.append(param.name + QLatin1Char('=') + param.valueText());
    }
    lines.append(QStringLiteral("--end--"));
    lines.append(QString());
    return lines;
}

void MYOBConnectionCommitTransComplete(bool debugLogMode, const MYOBQuery& importQuery,
                                       QStringList& debugLog) {
    if (debugLogMode) {
        debugLog.append(DebugLogLines(importQuery));
    }
}

MYOBLink::MYOBLink(bool debugLogMode, QStringList& debugLog)
    : importQuery_(connection_, QStringLiteral("qryMYOBImport_")) {
    connection_.setCommitTransComplete([this, debugLogMode, &debugLog] {
        MYOBConnectionCommitTransComplete(debugLogMode, importQuery_, debugLog);
    });
}

} // namespace tervano
