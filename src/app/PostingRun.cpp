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
QHash<QString, QString> ReadAccountNames(MYOBConnection& myob) {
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
QString ReadCompanyName(MYOBConnection& myob) {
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
QHash<QString, PostingReport::LinkedAccounts> ReadTaxAccounts(MYOBConnection& myob) {
    QHash<QString, PostingReport::LinkedAccounts> linked;
    if (!myob.isOpen()) {
        return linked;
    }
    const bool vat = myob.MYOBEdition() == 2;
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
QHash<QString, QString> ReadEntryNumbers(MYOBConnection& myob, const PostingReport& report) {
    QHash<QString, QString> numbers;
    // Plain variables, not a structured binding: the lambda below captures them.
    const std::pair<QDate, QDate> range = report.DateRange();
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
            numbers.insert(EntryNumberKey(kind, query.value(1).toDate(), query.value(2).toString()),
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

bool PostingRun::StartRun(Kind kind, UserInterface& ui) {
    if (!session_.OpenLinks() || !session_.stagingDatabase().isOpen()) {
        return false; // reported by the opening; a database that failed to open ends the run
    }
    processEnabled_ = false;
    if (ui.isBackground()) {
        QDir(session_.linkFolder()).mkpath(QStringLiteral("Background_Logs"));
        ui.AddToBackgroundLog(QStringLiteral("Started processing at: ") +
                              DateText().renderDateTime(QDateTime::currentDateTime()));
    }
    if (kind == Kind::Posting && !CheckRunFolders(ui)) {
        return false;
    }
    if (CheckTaxCodeAccounts(session_.myob().connection(), ui)) {
        return false;
    }
    // A damaged mapping file has been reported by the opening, by name; the run must not
    // post with its codes missing, nor call the tax codes unmapped when they were unread.
    if (!session_.mapping().DamagedMappingFiles().isEmpty()) {
        return false;
    }
    if (CheckTaxCodeMapping(session_.mapping().taxCodes(), ui)) {
        // Shown in the window; a background run only logs it, so the run keeps the reason.
        notStartedBecause_ = kMapTaxCodesFirst;
        return false;
    }
    return true;
}

bool PostingRun::CheckRunFolders(UserInterface& ui) {
    const QString pendingFolder = session_.settings().InPath();
    if (pendingFolder.isEmpty() || !QFileInfo(pendingFolder).isDir()) {
        ui.ShowError(QStringLiteral("The pending folder %1 does not exist; no batch file can be "
                                    "taken up")
                         .arg(pendingFolder));
        return false;
    }
    const QString history = PendingQueue(pendingFolder).HistoryFolder();
    if (!QFileInfo(history).isDir()) {
        if (!QDir().mkpath(history)) {
            ui.ShowError(
                QStringLiteral("The history folder %1 does not exist and cannot be created")
                    .arg(history));
            return false;
        }
        ui.AddToBackgroundLog(
            QStringLiteral("The history folder %1 did not exist and was created").arg(history));
    }
    // A probe file, not the permission bits: they do not tell what an administrator, a network
    // share or a read-only mount allows.
    const QString processed = session_.settings().OutPath();
    QTemporaryFile probe(QDir(processed).filePath(QStringLiteral("tervano-probe-XXXXXX")));
    if (processed.isEmpty() || !QFileInfo(processed).isDir() || !probe.open()) {
        ui.ShowError(QStringLiteral("The processed folder %1 does not exist or cannot be written; "
                                    "no batch is posted until the ERP's acknowledgements can be "
                                    "written there")
                         .arg(processed));
        return false;
    }
    return true;
}

void PostingRun::Post() {
    Run(Kind::Posting, QString(), nullptr);
}

void PostingRun::Reconcile(const QString& batchPath, MatchRecorder& matchLines) {
    Run(Kind::Reconciliation, batchPath, &matchLines);
}

void PostingRun::Preview() {
    Run(Kind::Preview, QString(), nullptr);
}

void PostingRun::Run(Kind kind, const QString& filePath, MatchRecorder* matchLines) {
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
        session_.ui().ShowError(session_.runLock().RefusalText()); // said even by a preview
        return;
    }
    if (kind != Kind::Reconciliation) {
        lastReport_ = PostingReport{};
        lastReportPath_.clear();
    }
    bool runStarted = false;
    notStartedBecause_.clear();
    try {
        runStarted = StartRun(kind, ui);
    } catch (const LinkError& error) {
        ui.ShowError(error.message());
    }
    bool completed = false;
    if (!runStarted) {
        // Re-enabled at once: a stopped run leaves nothing that "Process" must wait for.
        session_.UpdatePendingCount();
        processEnabled_ = session_.pendingCount().processEnabled;
        NoteWhyNotStarted(ui);
    } else {
        completed = PostBatches(kind, filePath, matchLines, ui);
    }
    if (kind != Kind::Reconciliation) {
        // Before "Processing Completed" is shown: the report ends when the run does, not when
        // the user dismisses the message.
        MakeReport(kind == Kind::Preview, started, ui);
    }
    if (runStarted) {
        EndRun(kind, completed);
    }
}

void PostingRun::NoteWhyNotStarted(const RunMessages& messages) {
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
        const QString line = OneLine(text);
        if (!line.isEmpty() && !reasons.contains(line)) {
            reasons.append(line);
        }
    }
    report_.error = reasons.join(QStringLiteral("; "));
    const QString pendingFolder = session_.settings().InPath();
    if (pendingFolder.isEmpty() || !QFileInfo(pendingFolder).isDir()) {
        return;
    }
    for (const QString& fileName : PendingQueue(pendingFolder).PendingFiles()) {
        const Batch waiting = Batch::InFolder(pendingFolder, fileName);
        BatchResult batch;
        batch.number = waiting.number;
        batch.fileName = waiting.fileName;
        batch.fate = BatchResult::Fate::LeftPending;
        batch.step = QStringLiteral("the run could not start");
        report_.batches.append(batch);
    }
}

void PostingRun::MakeReport(bool preview, const QDateTime& started, const RunMessages& messages) {
    const LinkSettings& settings = session_.settings();
    MYOBConnection& myob = session_.myob().connection();
    PostingReport report;
    report.preview = preview;
    report.started = started;
    report.ended = QDateTime::currentDateTime();
    report.mode = session_.ui().isBackground() ? QStringLiteral("background (unattended)")
                                               : QStringLiteral("window");
    report.linkFolder = QDir::toNativeSeparators(session_.linkFolder());
    report.companyFile = settings.CompanyFile();
    report.companyName = ReadCompanyName(myob);
    report.myobEdition =
        myob.isOpen() ? MYOBEditionText(myob.MYOBEdition()) : QStringLiteral("(not connected)");
    report.driverName = settings.DriverName();
    report.driverVersion = ShowDriverVersion(settings.DriverName(), QString());
    report.programVersion = GetFileVersionText(QString());
    report.cutover = settings.Cutover();
    report.run = report_;
    report.accountNames = ReadAccountNames(myob);
    report.taxAccounts = ReadTaxAccounts(myob);
    report.messages = messages.errors();
    if (!preview) {
        report.entryNumbers = ReadEntryNumbers(myob, report);
    }
    lastReport_ = report;
    lastReportPath_.clear();
    if (preview) {
        return;
    }
    QString problem;
    lastReportPath_ =
        ReportArchive(QDir(session_.linkFolder()).filePath(QStringLiteral("Reports")))
            .Write(PostingReportHtml(report), started, &problem, PostingReportCsv(report));
    report_.reportFile = lastReportPath_;
    if (lastReportPath_.isEmpty()) {
        // The run itself is done; a report that cannot be written does not undo it.
        session_.ui().AddToBackgroundLog(problem);
        if (!session_.ui().isBackground()) {
            session_.ui().ShowError(problem);
        }
    }
}

std::unique_ptr<PostingDestination> PostingRun::MakeDestination(Kind kind, UserInterface& ui,
                                                                MatchRecorder* matchLines) {
    const LinkSettings& settings = session_.settings();
    const QString runRecords = QDir(session_.linkFolder()).filePath(QStringLiteral("Runs"));
    switch (kind) {
    case Kind::Posting:
        // A run ended between archiving a batch and removing its record left the record.
        RemoveRecordsOfArchivedBatches(runRecords, settings.InPath());
        return std::make_unique<PostingIntoMYOB>(session_.stagingDatabase(), session_.myob(), ui,
                                                 control_, settings.InPath(), settings.OutPath(),
                                                 runRecords, session_.modes().DebugLogMode);
    case Kind::Reconciliation:
        return std::make_unique<ReconcilingWithExport>(*matchLines);
    case Kind::Preview:
        break;
    }
    return std::make_unique<PreviewingRun>(runRecords);
}

bool PostingRun::PostBatches(Kind kind, const QString& filePath, MatchRecorder* matchLines,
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
        control_.StopIfRequested(); // asked for while the links were opened
        grid_.clear();
        // Each pending entry with what it is: only a batch file is posted, anything else
        // named like one is reported once and left where it is.
        QList<std::pair<Batch, PendingEntry>> batches;
        if (kind == Kind::Reconciliation) {
            const Batch batch = Batch::AtPath(filePath);
            batches.append({batch, InspectPendingEntry(batch.folder, batch.fileName)});
        } else {
            const QString pendingFolder = session_.settings().InPath();
            for (const QString& fileName : PendingQueue(pendingFolder).PendingFiles()) {
                batches.append({Batch::InFolder(pendingFolder, fileName),
                                InspectPendingEntry(pendingFolder, fileName)});
            }
        }
        const LinkSettings& settings = session_.settings();
        // Only a posting has a batch's progress to show: a reconciliation or a preview writes
        // nothing to MYOB and takes moments.
        std::optional<PostingProgress> progress;
        if (kind == Kind::Posting) {
            progress.emplace(ui, progressOptions_);
        }
        destination = MakeDestination(kind, ui, matchLines);
        posting.emplace(BatchPostingContext{session_.stagingDatabase(), session_.myob(),
                                            session_.supplierIndexes(),
                                            session_.mapping().resolver(settings.UseJobNo()), ui,
                                            settings.Cutover(), *destination, report_.tally,
                                            control_, progress ? &*progress : nullptr},
                        grid_);
        const auto batchFiles = static_cast<int>(
            std::count_if(batches.cbegin(), batches.cend(),
                          [](const auto& pending) { return pending.second.isBatchFile(); }));
        int batchPlace = 0;
        for (const auto& [batch, entry] : std::as_const(batches)) {
            if (!entry.isBatchFile()) {
                ui.ShowError(entry.notABatchMessage());
                report_.batches.append(NotABatchFile(batch, entry.describe()));
                continue;
            }
            if (progress) {
                progress->SetBatchPlace(++batchPlace, batchFiles);
            }
            const BatchPosting::Outcome outcome = posting->Post(batch);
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
        ui.AddToBackgroundLog(QStringLiteral("Processing stopped on request at: ") +
                              DateText().renderDateTime(QDateTime::currentDateTime()));
    } catch (const BatchLoadAbandoned&) {
        endedIn(QStringLiteral("abandoned while "));
        report_.ending = RunReport::Ending::EndedByError;
        // reported by the loader already
    } catch (const LinkError& error) {
        endedIn(QStringLiteral("ended by an error while "));
        report_.ending = RunReport::Ending::EndedByError;
        report_.error = error.message();
        ui.ShowError(error.message());
    }
    return false;
}

void PostingRun::EndRun(Kind kind, bool completed) {
    UserInterface& ui = session_.ui();
    if (kind == Kind::Posting && completed) {
        if (ui.isBackground()) {
            if (report_.batches.isEmpty()) {
                ui.AddToBackgroundLog(QStringLiteral("No accounting batch files were processed"));
            }
            ui.AddToBackgroundLog(QStringLiteral("Processing Completed at: ") +
                                  DateText().renderDateTime(QDateTime::currentDateTime()));
        } else {
            ui.ShowInformation(QStringLiteral("Processing Completed"));
        }
    }
    session_.UpdatePendingCount();
    processEnabled_ = session_.pendingCount().processEnabled;
    if (kind == Kind::Preview) {
        return; // a preview is no run
    }
    try {
        session_.settings().SetLastRun();
    } catch (const LinkError& error) {
        ui.ShowError(error.message());
    }
}

SilentRunResult SilentRun(LinkSession& session, const std::function<void()>& processPendingBatches,
                          const QDateTime& closingTime) {
    UserInterface& ui = session.ui();
    SilentRunResult result;
    {
        const LinkFolderLockHold hold(session.runLock());
        if (!hold.held()) {
            result.refused = true;
            ui.AddToBackgroundLog(session.runLock().RefusalText());
        } else {
            try {
                session.FormShow();
                processPendingBatches();
            } catch (const LinkError& error) {
                result.errorEscaped = true;
                result.error = error.message();
                ui.ShowError(error.message());
            } catch (const std::exception& error) {
                result.errorEscaped = true;
                result.error = QString::fromLocal8Bit(error.what());
                ui.ShowError(result.error);
            }
            session.myob().connection().Close();
        }
    }
    result.logFile = session.WriteBackgroundLog(
        closingTime.isValid() ? closingTime : QDateTime::currentDateTime());
    return result;
}

} // namespace tervano
