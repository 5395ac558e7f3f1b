#pragma once

#include <QString>

namespace tervano {

class StagingDatabase;
class UserInterface;

// How opening the link database for the link went.
enum class StagingOpenOutcome {
    Opened,  // open, and its schema is brought up to date
    Missing, // no database file in the link folder; reported
    Failed,  // opening or the schema upgrade failed; reported, and the program asked to quit
};

// The link database's part of opening the links: close the database; report a missing
// "zudavo.fdb" in the link folder; open it, give an older file its page cache, and bring its
// schema up to date (UpgradeStagingSchema). An error while opening or upgrading is reported
// with its text and the program is asked to quit; the database is then left closed.
StagingOpenOutcome openStagingForLink(StagingDatabase& database, const QString& linkFolder,
                                      UserInterface& ui);

} // namespace tervano
