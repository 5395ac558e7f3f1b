/*
 * Ties the MYOB connection to its import query and, through a hook set on the connection, to the
 * caller's debug log, which gets the import statement's entry after each completed commit in debug
 * log mode.
 */
#include "myob/MYOBLink.h"

namespace tervano {

QStringList debugLogLines(const MYOBQuery& query) {
    QStringList lines = query.sql();
    for (const MYOBParam& param : query.parameters()) {
        lines.append(param.name + QLatin1Char('=') + param.valueText());
    }
    lines.append(QStringLiteral("--end--"));
    lines.append(QString());
    return lines;
}

void myobConnectionCommitTransComplete(bool debugLogMode, const MYOBQuery& importQuery,
                                       QStringList& debugLog) {
    if (debugLogMode) {
        debugLog.append(debugLogLines(importQuery));
    }
}

MYOBLink::MYOBLink(bool debugLogMode, QStringList& debugLog)
    : importQuery_(connection_, QStringLiteral("qryMYOBImport_")) {
    // The hook holds this and debugLog by reference, so both must still exist whenever the
    // connection reports a commit.
    connection_.setCommitTransComplete([this, debugLogMode, &debugLog] {
        myobConnectionCommitTransComplete(debugLogMode, importQuery_, debugLog);
    });
}

} // namespace tervano
