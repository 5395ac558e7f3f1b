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

StagingOpenOutcome OpenStagingForLink(StagingDatabase& database, const QString& linkFolder,
                                      UserInterface& ui) {
    database.close();
    const QString path = QDir(linkFolder).filePath(StagingDatabase::FileName);
    if (!QFileInfo::exists(path)) {
        ui.ShowError(StagingDatabase::MissingDatabaseMessage(linkFolder));
        return StagingOpenOutcome::Missing;
    }
    try {
        try {
            database.open(path);
        } catch (const LinkError& error) {
            throw LinkError(StagingOpenProblem(path, error.message()));
        }
        if (database.pageBuffers() != StagingPageBuffers) {
            // A database delivered before the page cache was sized gets it now, in its header;
            // it takes effect with the attachment right after. An attachment of its own costs
            // about as much as opening, so it is made only when the header lacks the size.
            database.close();
            try {
                SetStagingPageBuffers(path);
            } catch (const LinkError&) {
                // Opening again reports whatever keeps the database from working.
            }
            database.open(path);
        }
        UpgradeStagingSchema(database);
    } catch (const LinkError& error) {
        database.close();
        ui.ShowError(error.message());
        ui.RequestQuit();
        return StagingOpenOutcome::Failed;
    }
    return StagingOpenOutcome::Opened;
}

} // namespace tervano
