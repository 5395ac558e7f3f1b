#pragma once

#include "myob/MYOBConnection.h"
#include "myob/MYOBQuery.h"

#include <QStringList>

namespace tervano {

// The debug log entry for a committed import statement: its lines, one "Name=value" line
// per parameter, "--end--" and an empty line.
QStringList debugLogLines(const MYOBQuery& query);

// After a commit completed: only in debug log mode, appends the import statement's entry.
void myobConnectionCommitTransComplete(bool debugLogMode, const MYOBQuery& importQuery,
                                       QStringList& debugLog);

// The MYOB side of the link as the window owns it: the connection, the import query
// qryMYOBImport_ on it, and the debug log hooked onto every completed commit. The debug log
// belongs to the caller (the session) and must outlive this object.
class MYOBLink {
public:
    MYOBLink(bool debugLogMode, QStringList& debugLog);
    MYOBLink(const MYOBLink&) = delete;
    MYOBLink& operator=(const MYOBLink&) = delete;

    MYOBConnection& connection() { return connection_; }
    MYOBQuery& importQuery() { return importQuery_; }
    int myobEdition() const { return connection_.myobEdition(); }

private:
    MYOBConnection connection_;
    MYOBQuery importQuery_;
};

} // namespace tervano
