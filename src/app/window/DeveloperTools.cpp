/*
 * Builds the developer buttons and turns each click into a tool handed to runTool_ as a closure.
 * Most tools first ask for one batch file and do nothing when the dialog is cancelled. inspection_
 * is made once, over the session's staging database, UI and link folder. What loadJournals reads
 * therefore stays in it for saveJournals, and journalsLoaded_ keeps saving from running before any
 * load has succeeded.
 */
#include "app/window/DeveloperTools.h"

#include "app/LinkSession.h"
#include "app/window/WindowDialogs.h"
#include "diagnostics/BatchInspection.h"
#include "diagnostics/StandaloneValidation.h"

#include <QPushButton>
#include <utility>

namespace tervano {

// inspection_ is built from session_, which its earlier place among the members initialises first.
DeveloperTools::DeveloperTools(LinkSession& session, WindowDialogs& dialogs, QWidget* window,
                               RunTool runTool)
    : QObject(window), session_(session), dialogs_(dialogs), window_(window),
      runTool_(std::move(runTool)),
      inspection_(std::make_unique<BatchInspection>(session_.stagingDatabase(), session_.ui(),
                                                    session_.linkFolder())) {
    // One row per button: object name, caption and the member handler a click calls;
    // fillStagingDatabase has no row and no button.
    const struct {
        const char* name;
        const char* text;
        void (DeveloperTools::*handler)();
    } tools[] = {
        {"btnSAValid", "Run Valid", &DeveloperTools::validateChosenBatch},
        {"btnJournalsLoad", "load Jou", &DeveloperTools::loadJournals},
        {"btnSaveJournals", "Save Journals", &DeveloperTools::saveJournals},
        {"btnReadBatch", "Read Batch", &DeveloperTools::readBatchFile},
    };
    for (const auto& [name, text, handler] : tools) {
        // A child of the window from the start: a visible button without a parent would show
        // as a window of its own until the button column takes it.
        auto* button = new QPushButton(QString::fromLatin1(text), window_);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, handler);
        // Visibility is fixed once, from the FULLDEBUG mode at construction.
        button->setVisible(session_.modes().fullDebug);
        buttons_.append(button);
    }
}

DeveloperTools::~DeveloperTools() = default;

QString DeveloperTools::chooseBatchFile() {
    // Single selection (last argument false), starting in the pending folder; the list holds at
    // most one path.
    const QStringList chosen =
        dialogs_.chooseOpenFiles(window_, QStringLiteral("Open"), session_.settings().inPath(),
                                 QStringLiteral("*.dat (*.dat)"), QString(), false);
    return chosen.isEmpty() ? QString() : chosen.first();
}

void DeveloperTools::validateChosenBatch() {
    const QString path = chooseBatchFile();
    if (path.isEmpty()) {
        return;
    }
    // path is captured by reference, so runTool_ must run the closure before it returns.
    runTool_([this, &path] {
        const LinkSettings& settings = session_.settings();
        // The mapping resolver is picked by the job-number setting each time, so a changed setting
        // applies to the next validation.
        validateBatchFile(
            path, session_.stagingDatabase(), session_.myob(), session_.supplierIndexes(),
            session_.mapping().resolver(settings.useJobNo()), settings.cutover(), session_.ui());
    });
}

void DeveloperTools::loadJournals() {
    const QString path = chooseBatchFile();
    if (path.isEmpty()) {
        return;
    }
    runTool_([this, &path] {
        inspection_->loadJournals(path, session_.myob().connection());
        // Set only after loadJournals returns; if it throws, the flag keeps its earlier value.
        journalsLoaded_ = true;
    });
}

void DeveloperTools::saveJournals() {
    if (!journalsLoaded_) {
        return; // nothing read yet: no empty lists are written over earlier files
    }
    runTool_([this] { inspection_->saveJournals(); });
}

void DeveloperTools::readBatchFile() {
    const QString path = chooseBatchFile();
    if (path.isEmpty()) {
        return;
    }
    runTool_([this, &path] { inspection_->readBatch(path); });
}

void DeveloperTools::fillStagingDatabase() {
    // No dialog here: the whole pending folder from the settings is read.
    runTool_([this] { inspection_->fillTempDb(session_.settings().inPath()); });
}

} // namespace tervano
