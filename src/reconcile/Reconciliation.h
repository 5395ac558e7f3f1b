#pragma once

#include "posting/MatchRecorder.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tervano {

class UserInterface;

// What the user chose for one reconciliation.
struct ReconcileRequest {
    ReconcileKind kind = ReconcileKind::Journals;
    // Stop after each batch's match file (the diagnostics' buttons): no matching, no
    // exceptions file.
    bool matchFileOnly = false;
    QStringList batchFiles; // full paths, in the order chosen
    QString exportFile;     // MYOB's export of general journals or service purchases
};

// Proves what batches carried against MYOB's own export: each batch file is run again
// without writing to MYOB, its composed lines go to a match file, and every match line the
// export does not hold goes to an exceptions file (the auto match file). Everything is told
// through the user interface; nothing in MYOB changes.
class Reconciliation {
public:
    // Runs one batch file in reconcile mode with its lines going to the recorder.
    using BatchRun = std::function<void(const QString& batchPath, MatchRecorder& recorder)>;
    // Opens a written file with the desktop's own program.
    using OpenDocument = std::function<void(const QString& path)>;

    Reconciliation(UserInterface& ui, QString outputFolder, BatchRun runBatch,
                   OpenDocument openDocument);

    void run(const ReconcileRequest& request);

    // The files one batch file gives, in the output folder.
    QString matchFilePath(const QString& batchPath, ReconcileKind kind) const;
    QString exceptionsFilePath(const QString& matchFilePath, ReconcileKind kind) const;

private:
    // Checks the export; false (after the message) stops the reconciliation. Sets the memo
    // column of a journals export.
    bool checkExport(const ReconcileRequest& request, const QStringList& exportLines);
    // The match lines (after the header) the export does not hold, each with the note.
    QStringList missingLines(ReconcileKind kind, const QStringList& matchLines,
                             const QList<QStringList>& exportFields);

    UserInterface& ui_;
    QString outputFolder_;
    BatchRun runBatch_;
    OpenDocument openDocument_;
    int memoColumn_ = 0;
};

} // namespace tervano
