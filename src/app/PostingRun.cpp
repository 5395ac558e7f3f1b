#include "app/PostingRun.h"

#include "app/LinkFolderLock.h"
#include "app/LinkSession.h"
#include "app/MYOBConnectionCheck.h"
#include "app/ReportArchive.h"
#include "app/RunMessages.h"
#include "checks/TaxCodeChecks.h"
#include "common/DateText.h"
#include "common/LinkError.h"
#include "common/ScopedFlag.h"
#include "common/TextHelpers.h"
#include "common/UserInterface.h"
#include "intake/BatchFile.h"
#include "intake/BatchLoader.h"
#include "intake/BatchRunRecord.h"
#include "intake/PendingQueue.h"
#include "mapping/MappingResolver.h"
#include "myob/MYOBDrivers.h"
#include "platform/FileVersion.h"
#include "posting/BatchPosting.h"
#include "posting/PostingDestination.h"
#include "posting/PostingTally.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <algorithm>
#include <optional>

namespace tervano {

namespace {

// MYOB's account names by account number, as the company file holds them; the journal lines
// carry the number without the separator, so that form is looked up too.
QHash<QString, QString> readAccountNames(MYOBConnection& myob) {
    QHash<QString, QString> names;
    if (!myob.isOpen()) {
        return names;
    }
    QSqlQuery query(myob.database());
    if (!query.exec(QStringLiteral("select AccountNumber, AccountName from Accounts"))) {
        return names; // the report goes without names rather than not at all
    }
    while (query.next()) {
        const QString number = query.value(0).toString().trimmed();
        const QString name = query.value(1).toString().trimmed();
        names.insert(number, name);
        QString digits = number;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        if (!digits.isEmpty() && !names.contains(digits)) {
            names.insert(digits, name);
        }
    }
    return names;
}

// The company's name as MYOB holds it; empty when MYOB is not open or its file keeps none.
QString readCompanyName(MYOBConnection& myob) {
    if (!myob.isOpen()) {
        return {};
    }
    QSqlQuery query(myob.database());
    if (!query.exec(QStringLiteral("select CompanyName from DataFileInformation")) ||
        !query.next()) {
        return {};
    }
    return query.value(0).toString().trimmed();
}

// MYOB's tax codes with the digits of their linked accounts' numbers, by code in upper case.
QHash<QString, PostingReport::LinkedAccounts> readTaxAccounts(MYOBConnection& myob) {
    QHash<QString, PostingReport::LinkedAccounts> linked;
    if (!myob.isOpen()) {
        return linked;
    }
    const bool vat = myob.myobEdition() == 2;
    QSqlQuery query(myob.database());
    const QString sql =
        vat ? QStringLiteral("select t.VATCode, c.AccountNumber, p.AccountNumber from VATCodes t "
                             "left join Accounts c on c.AccountID = t.VATCollectedAccountID "
                             "left join Accounts p on p.AccountID = t.VATPaidAccountID")
            : QStringLiteral("select t.TaxCode, c.AccountNumber, p.AccountNumber from TaxCodes t "
                             "left join Accounts c on c.AccountID = t.TaxCollectedAccountID "
                             "left join Accounts p on p.AccountID = t.TaxPaidAccountID");
    if (!query.exec(sql)) {
        return linked; // the tax then stays with the lines' accounts
    }
    const auto digits = [](QString number) { return number.remove(QLatin1Char('-')).trimmed(); };
    while (query.next()) {
        linked.insert(query.value(0).toString().trimmed().toUpper(),
                      {digits(query.value(1).toString()), digits(query.value(2).toString())});
    }
    return linked;
}

// MYOB's numbers of the entries a run posted, by EntryNumberKey: the journals and purchases
// MYOB holds dated within the entries' dates. Empty when MYOB is not open or cannot say; the
// report then shows the purchase numbers as sent.
QHash<QString, QString> readEntryNumbers(MYOBConnection& myob, const PostingReport& report) {
    QHash<QString, QString> numbers;
    // Plain variables, not a structured binding: the lambda below captures them.
    const std::pair<QDate, QDate> range = report.dateRange();
    const QDate first = range.first;
    const QDate last = range.second;
    if (!myob.isOpen() || !first.isValid()) {
        return numbers;
    }
    const auto read = [&](PostedEntry::Kind kind, const QString& sql) {
        QSqlQuery query(myob.database());
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            return;
        }
        query.addBindValue(first);
        query.addBindValue(last);
        if (!query.exec()) {
            return;
        }
        while (query.next()) {
            numbers.insert(entryNumberKey(kind, query.value(1).toDate(), query.value(2).toString()),
                           query.value(0).toString().trimmed());
        }
    };
    read(PostedEntry::Kind::Journal,
         QStringLiteral("select GeneralJournalNumber, Date, Memo from GeneralJournals where "
                        "Date>=? and Date<=?"));
    read(PostedEntry::Kind::Purchase,
         QStringLiteral("select PurchaseNumber, PurchaseDate, Memo from Purchases where "
                        "PurchaseDate>=? and PurchaseDate<=?"));
    return numbers;
}

} // namespace

PostingRun::PostingRun(LinkSession& session) : session_(session) {}

bool PostingRun::startRun(Kind kind, UserInterface& ui) {
    if (!session_.openLinks() || !session_.stagingDatabase().isOpen()) {
        return false; // reported by the opening; a database that failed to open ends the run
    }
    processEnabled_ = false;
    if (ui.isBackground()) {
        QDir(session_.linkFolder()).mkpath(QStringLiteral("Background_Logs"));
        ui.addToBackgroundLog(QStringLiteral("Started processing at: ") +
                              DateText().renderDateTime(QDateTime::currentDateTime()));
    }
    if (kind == Kind::Posting && !checkRunFolders(ui)) {
        return false;
    }
    if (checkTaxCodeAccounts(session_.myob().connection(), ui)) {
        return false;
    }
    // A damaged mapping file has been reported by the opening, by name; the run must not
    // post with its codes missing, nor call the tax codes unmapped when they were unread.
    if (!session_.mapping().damagedMappingFiles().isEmpty()) {
        return false;
    }
    if (checkTaxCodeMapping(session_.mapping().taxCodes(), ui)) {
        // Shown in the window; a background run only logs it, so the run keeps the reason.
        notStartedBecause_ = kMapTaxCodesFirst;
        return false;
    }
    return true;
}

bool PostingRun::checkRunFolders(UserInterface& ui) {
    const QString pendingFolder = session_.settings().inPath();
    if (pendingFolder.isEmpty() || !QFileInfo(pendingFolder).isDir()) {
        ui.showError(QStringLiteral("The pending folder %1 does not exist; no batch file can be "
                                    "taken up")
                         .arg(pendingFolder));
        return false;
    }
    const QString history = PendingQueue(pendingFolder).historyFolder();
    if (!QFileInfo(history).isDir()) {
        if (!QDir().mkpath(history)) {
            ui.showError(
                QStringLiteral("The history folder %1 does not exist and cannot be created")
                    .arg(history));
            return false;
        }
        ui.addToBackgroundLog(
            QStringLiteral("The history folder %1 did not exist and was created").arg(history));
    }
    // A probe file, not the permission bits: they do not tell what an administrator, a network
    // share or a read-only mount allows.
    const QString processed = session_.settings().outPath();
    QTemporaryFile probe(QDir(processed).filePath(QStringLiteral("tervano-probe-XXXXXX")));
    if (processed.isEmpty() || !QFileInfo(processed).isDir() || !probe.open()) {
        ui.showError(QStringLiteral("The processed folder %1 does not exist or cannot be written; "
                                    "no batch is posted until the ERP's acknowledgements can be "
                                    "written there")
                         .arg(processed));
        return false;
    }
    return true;
}

void PostingRun::post() {
    run(Kind::Posting, QString(), nullptr);
}

void PostingRun::reconcile(const QString& batchPath, MatchRecorder& matchLines) {
    run(Kind::Reconciliation, batchPath, &matchLines);
}

void PostingRun::preview() {
    run(Kind::Preview, QString(), nullptr);
}

void PostingRun::run(Kind kind, const QString& filePath, MatchRecorder* matchLines) {
    if (running_) {
        return; // one run at a time: a second start from inside the first does nothing
    }
    const ScopedFlag flag(running_);
    report_ = RunReport{};
    const QDateTime started = QDateTime::currentDateTime();
    RunMessages ui(session_.ui(), kind == Kind::Preview);
    // Before anything is opened: a second program must not touch the staging database, the
    // batches or the acknowledgements that the first one works on.
    const LinkFolderLockHold hold(session_.runLock());
    if (!hold.held()) {
        report_.ending = RunReport::Ending::Refused;
        session_.ui().showError(session_.runLock().refusalText()); // said even by a preview
        return;
    }
    if (kind != Kind::Reconciliation) {
        lastReport_ = PostingReport{};
        lastReportPath_.clear();
    }
    bool runStarted = false;
    notStartedBecause_.clear();
    try {
        runStarted = startRun(kind, ui);
    } catch (const LinkError& error) {
        ui.showError(error.message());
    }
    bool completed = false;
    if (!runStarted) {
        // Re-enabled at once: a stopped run leaves nothing that "Process" must wait for.
        session_.updatePendingCount();
        processEnabled_ = session_.pendingCount().processEnabled;
        noteWhyNotStarted(ui);
    } else {
        completed = postBatches(kind, filePath, matchLines, ui);
    }
    if (kind != Kind::Reconciliation) {
        // Before "Processing Completed" is shown: the report ends when the run does, not when
        // the user dismisses the message.
        makeReport(kind == Kind::Preview, started, ui);
    }
    if (runStarted) {
        endRun(kind, completed);
    }
}

void PostingRun::noteWhyNotStarted(const RunMessages& messages) {
    // The run's own checks said why; when the opening of the links stopped it, the opening
    // did, which a background run says only once and so not again here.
    QStringList told = messages.shown();
    if (!notStartedBecause_.isEmpty()) {
        told.append(notStartedBecause_);
    }
    if (told.isEmpty()) {
        told = session_.openingTexts();
    }
    QStringList reasons;
    for (const QString& text : told) {
        const QString line = oneLine(text);
        if (!line.isEmpty() && !reasons.contains(line)) {
            reasons.append(line);
        }
    }
    report_.error = reasons.join(QStringLiteral("; "));
    const QString pendingFolder = session_.settings().inPath();
    if (pendingFolder.isEmpty() || !QFileInfo(pendingFolder).isDir()) {
        return;
    }
    for (const QString& fileName : PendingQueue(pendingFolder).pendingFiles()) {
        const Batch waiting = Batch::inFolder(pendingFolder, fileName);
        BatchResult batch;
        batch.number = waiting.number;
        batch.fileName = waiting.fileName;
        batch.fate = BatchResult::Fate::LeftPending;
        batch.step = QStringLiteral("the run could not start");
        report_.batches.append(batch);
    }
}

void PostingRun::makeReport(bool preview, const QDateTime& started, const RunMessages& messages) {
    const LinkSettings& settings = session_.settings();
    MYOBConnection& myob = session_.myob().connection();
    PostingReport report;
    report.preview = preview;
    report.started = started;
    report.ended = QDateTime::currentDateTime();
    report.mode = session_.ui().isBackground() ? QStringLiteral("background (unattended)")
                                               : QStringLiteral("window");
    report.linkFolder = QDir::toNativeSeparators(session_.linkFolder());
    report.companyFile = settings.companyFile();
    report.companyName = readCompanyName(myob);
    report.myobEdition =
        myob.isOpen() ? myobEditionText(myob.myobEdition()) : QStringLiteral("(not connected)");
    report.driverName = settings.driverName();
    report.driverVersion = driverVersionText(settings.driverName(), QString());
    report.programVersion = getFileVersionText(QString());
    report.cutover = settings.cutover();
    report.run = report_;
    report.accountNames = readAccountNames(myob);
    report.taxAccounts = readTaxAccounts(myob);
    report.messages = messages.errors();
    if (!preview) {
        report.entryNumbers = readEntryNumbers(myob, report);
    }
    lastReport_ = report;
    lastReportPath_.clear();
    if (preview) {
        return;
    }
    QString problem;
    lastReportPath_ =
        ReportArchive(QDir(session_.linkFolder()).filePath(QStringLiteral("Reports")))
            .write(postingReportHtml(report), started, &problem, postingReportCsv(report));
    report_.reportFile = lastReportPath_;
    if (lastReportPath_.isEmpty()) {
        // The run itself is done; a report that cannot be written does not undo it.
        session_.ui().addToBackgroundLog(problem);
        if (!session_.ui().isBackground()) {
            session_.ui().showError(problem);
        }
    }
}

std::unique_ptr<PostingDestination> PostingRun::makeDestination(Kind kind, UserInterface& ui,
                                                                MatchRecorder* matchLines) {
    const LinkSettings& settings = session_.settings();
    const QString runRecords = QDir(session_.linkFolder()).filePath(QStringLiteral("Runs"));
    switch (kind) {
    case Kind::Posting:
        // A run ended between archiving a batch and removing its record left the record.
        removeRecordsOfArchivedBatches(runRecords, settings.inPath());
        return std::make_unique<PostingIntoMYOB>(session_.stagingDatabase(), session_.myob(), ui,
                                                 control_, settings.inPath(), settings.outPath(),
                                                 runRecords, session_.modes().debugLogMode);
    case Kind::Reconciliation:
        return std::make_unique<ReconcilingWithExport>(*matchLines);
    case Kind::Preview:
        break;
    }
    return std::make_unique<PreviewingRun>(runRecords);
}

bool PostingRun::postBatches(Kind kind, const QString& filePath, MatchRecorder* matchLines,
                             UserInterface& ui) {
    std::unique_ptr<PostingDestination> destination;
    std::optional<BatchPosting> posting;
    // The batch that the run ended in, with the step it had reached.
    const auto endedIn = [this, &posting](const QString& why) {
        if (posting && !posting->result().number.isEmpty()) {
            BatchResult batch = posting->result();
            batch.step = why + batch.step;
            report_.batches.append(batch);
        }
    };
    try {
        control_.stopIfRequested(); // asked for while the links were opened
        grid_.clear();
        // Each pending entry with what it is: only a batch file is posted, anything else
        // named like one is reported once and left where it is.
        QList<std::pair<Batch, PendingEntry>> batches;
        if (kind == Kind::Reconciliation) {
            const Batch batch = Batch::atPath(filePath);
            batches.append({batch, inspectPendingEntry(batch.folder, batch.fileName)});
        } else {
            const QString pendingFolder = session_.settings().inPath();
            for (const QString& fileName : PendingQueue(pendingFolder).pendingFiles()) {
                batches.append({Batch::inFolder(pendingFolder, fileName),
                                inspectPendingEntry(pendingFolder, fileName)});
            }
        }
        const LinkSettings& settings = session_.settings();
        // Only a posting has a batch's progress to show: a reconciliation or a preview writes
        // nothing to MYOB and takes moments.
        std::optional<PostingProgress> progress;
        if (kind == Kind::Posting) {
            progress.emplace(ui, progressOptions_);
        }
        destination = makeDestination(kind, ui, matchLines);
        posting.emplace(BatchPostingContext{session_.stagingDatabase(), session_.myob(),
                                            session_.supplierIndexes(),
                                            session_.mapping().resolver(settings.useJobNo()), ui,
                                            settings.cutover(), *destination, report_.tally,
                                            control_, progress ? &*progress : nullptr},
                        grid_);
        const auto batchFiles = static_cast<int>(
            std::count_if(batches.cbegin(), batches.cend(),
                          [](const auto& pending) { return pending.second.isBatchFile(); }));
        int batchPlace = 0;
        for (const auto& [batch, entry] : std::as_const(batches)) {
            if (!entry.isBatchFile()) {
                ui.showError(entry.notABatchMessage());
                report_.batches.append(notABatchFile(batch, entry.describe()));
                continue;
            }
            if (progress) {
                progress->setBatchPlace(++batchPlace, batchFiles);
            }
            const BatchPosting::Outcome outcome = posting->post(batch);
            report_.batches.append(posting->result());
            if (outcome == BatchPosting::Outcome::StopRun) {
                report_.ending = RunReport::Ending::EndedByError;
                return false;
            }
        }
        report_.ending = RunReport::Ending::Completed;
        return true;
    } catch (const RunStopRequested&) {
        endedIn(QString());
        report_.ending = RunReport::Ending::Stopped;
        ui.addToBackgroundLog(QStringLiteral("Processing stopped on request at: ") +
                              DateText().renderDateTime(QDateTime::currentDateTime()));
    } catch (const BatchLoadAbandoned&) {
        endedIn(QStringLiteral("abandoned while "));
        report_.ending = RunReport::Ending::EndedByError;
        // reported by the loader already
    } catch (const LinkError& error) {
        endedIn(QStringLiteral("ended by an error while "));
        report_.ending = RunReport::Ending::EndedByError;
        report_.error = error.message();
        ui.showError(error.message());
    }
    return false;
}

void PostingRun::endRun(Kind kind, bool completed) {
    UserInterface& ui = session_.ui();
    if (kind == Kind::Posting && completed) {
        if (ui.isBackground()) {
            if (report_.batches.isEmpty()) {
                ui.addToBackgroundLog(QStringLiteral("No accounting batch files were processed"));
            }
            ui.addToBackgroundLog(QStringLiteral("Processing Completed at: ") +
                                  DateText().renderDateTime(QDateTime::currentDateTime()));
        } else {
            ui.showInformation(QStringLiteral("Processing Completed"));
        }
    }
    session_.updatePendingCount();
    processEnabled_ = session_.pendingCount().processEnabled;
    if (kind == Kind::Preview) {
        return; // a preview is no run
    }
    try {
        session_.settings().setLastRun();
    } catch (const LinkError& error) {
        ui.showError(error.message());
    }
}

SilentRunResult silentRun(LinkSession& session, const std::function<void()>& processPendingBatches,
                          const QDateTime& closingTime) {
    UserInterface& ui = session.ui();
    SilentRunResult result;
    {
        const LinkFolderLockHold hold(session.runLock());
        if (!hold.held()) {
            result.refused = true;
            ui.addToBackgroundLog(session.runLock().refusalText());
        } else {
            try {
                session.startAfterFirstShow();
                processPendingBatches();
            } catch (const LinkError& error) {
                result.errorEscaped = true;
                result.error = error.message();
                ui.showError(error.message());
            } catch (const std::exception& error) {
                result.errorEscaped = true;
                result.error = QString::fromLocal8Bit(error.what());
                ui.showError(result.error);
            }
            session.myob().connection().close();
        }
    }
    result.logFile = session.writeBackgroundLog(
        closingTime.isValid() ? closingTime : QDateTime::currentDateTime());
    return result;
}

} // namespace tervano
