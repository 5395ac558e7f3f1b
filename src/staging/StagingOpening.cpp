#include "staging/StagingOpening.h"

#include "common/LinkError.h"
#include "common/UserInterface.h"
#include "staging/StagingDatabase.h"
#include "staging/StagingOpenProblem.h"
#include "staging/StagingSchema.h"
#include "staging/StagingSchemaScript.h"

#include <QDir>
#include <QFileInfo>

namespace tervano {

StagingOpenOutcome openStagingForLink(StagingDatabase& database, const QString& linkFolder,
                                      UserInterface& ui) {
    database.close();
    const QString path = QDir(linkFolder).filePath(StagingDatabase::kFileName);
    if (!QFileInfo::exists(path)) {
        ui.showError(StagingDatabase::missingDatabaseMessage(linkFolder));
        return StagingOpenOutcome::Missing;
    }
    try {
        try {
            database.open(path);
        } catch (const LinkError& error) {
            throw LinkError(stagingOpenProblem(path, error.message()));
        }
        if (database.pageBuffers() != kStagingPageBuffers) {
            // A database delivered before the page cache was sized gets it now, in its header;
            // it takes effect with the attachment right after. An attachment of its own costs
            // about as much as opening, so it is made only when the header lacks the size.
            database.close();
            try {
                setStagingPageBuffers(path);
            } catch (const LinkError&) {
                // Opening again reports whatever keeps the database from working.
            }
            database.open(path);
        }
        upgradeStagingSchema(database);
    } catch (const LinkError& error) {
        database.close();
        ui.showError(error.message());
        ui.requestQuit();
        return StagingOpenOutcome::Failed;
    }
    return StagingOpenOutcome::Opened;
}

} // namespace tervano
