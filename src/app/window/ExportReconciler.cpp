/*
 * Builds the two reconciliation boxes, each with a button that calls reconcileWithExport with its
 * kind. That call asks for one or more batch files in the pending folder, then for one export file
 * beside the company file. It then runs a Reconciliation inside steps_.runTool with the window's
 * run controls locked. During the run, matching goes to run_.reconcile and document opening is
 * queued back to the window.
 */
#include "app/window/ExportReconciler.h"

#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/window/WindowDialogs.h"
#include "reconcile/Reconciliation.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace tervano {

ExportReconciler::ExportReconciler(LinkSession& session, PostingRun& run, WindowDialogs& dialogs,
                                   QWidget* window, ReconcileSteps steps)
    : QObject(window), session_(session), run_(run), dialogs_(dialogs), window_(window),
      steps_(std::move(steps)) {}

void ExportReconciler::addBoxesTo(QVBoxLayout* area) {
    const struct {
        const char* box;
        const char* button;
        const char* text;
        const char* note;
        ReconcileKind kind;
    } boxes[] = {
        {"Reconcile a batch by matching to MYOB journal export file (GL Journals)",
         "btnCreateMatch", "Reconcile batch to MYOB e&xport file",
         "Note: MYOB Export file must include Date,Memo in that order (CSV format and set first "
         "record as Header record)",
         ReconcileKind::Journals},
        {"Reconcile a batch by matching to MYOB Service Purchases export file (Purchase Bills)",
         "btnMatchPO", "Reconcile batch to MYOB export &file",
         "Note: MYOB Export file must include Purchase No.,Date in that order (CSV format and "
         "set first record as Header record)",
         ReconcileKind::Purchases},
    };
    // Each row becomes a box holding its button and wrapped note; the widgets are created
    // unparented and reparented when the layouts are placed in area.
    for (const auto& entry : boxes) {
        auto* box = new QGroupBox(QString::fromLatin1(entry.box));
        auto* button = new QPushButton(QString::fromLatin1(entry.text));
        button->setObjectName(QString::fromLatin1(entry.button));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // kind is copied so the click lambda does not refer to the local table, which is gone once
        // this method returns.
        const ReconcileKind kind = entry.kind;
        connect(button, &QPushButton::clicked, this, [this, kind] { reconcileWithExport(kind); });
        auto* note = new QLabel(QString::fromLatin1(entry.note));
        note->setWordWrap(true);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(button);
        layout->addWidget(note);
        area->addWidget(box);
    }
}

void ExportReconciler::reconcileWithExport(ReconcileKind kind, bool matchFileOnly) {
    // Nothing happens while the window's run flag is set, not even the dialogs.
    if (steps_.running()) {
        return;
    }
    ReconcileRequest request;
    request.kind = kind;
    request.matchFileOnly = matchFileOnly;
    // Multiple selection is allowed (last argument true); an empty list means cancelled and ends
    // the call.
    request.batchFiles = dialogs_.chooseOpenFiles(
        window_, QStringLiteral("Open"), session_.settings().inPath(),
        QStringLiteral("Tervano Batch Files (*.dat);;All Files (*)"), QString(), true);
    if (request.batchFiles.isEmpty()) {
        return;
    }
    // The Process tab is shown as soon as batches are chosen, even if the export dialog is then
    // cancelled.
    steps_.showProcessTab();
    const QStringList exportFile = dialogs_.chooseOpenFiles(
        window_, QStringLiteral("Open MYOB Export File"),
        QFileInfo(session_.settings().companyFile()).absolutePath(),
        QStringLiteral("Comma Separated File (*.csv);;Text Files (*.txt);;All Files (*)"),
        QStringLiteral("Text Files (*.txt)"), false);
    if (exportFile.isEmpty()) {
        return;
    }
    request.exportFile = exportFile.first();
    // request is captured by reference, so runTool must finish the tool before returning.
    steps_.runTool([this, &request] {
        Reconciliation reconciliation(
            session_.ui(), session_.linkFolder(),
            [this](const QString& batchPath, MatchRecorder& recorder) {
                // Each batch the reconciliation asks for is matched by the posting run into the
                // given recorder.
                run_.reconcile(batchPath, recorder);
            },
            [this](const QString& path) {
                // Asked on the run's thread; the desktop is the window's to talk to.
                QMetaObject::invokeMethod(
                    window_, [this, path] { dialogs_.openDocument(path); }, Qt::QueuedConnection);
            });
        reconciliation.run(request);
    });
}

} // namespace tervano
