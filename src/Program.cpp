#include "Program.h"

#include "app/BackgroundUserInterface.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/RunModes.h"
#include "app/SystemUpdateCheck.h"
#include "app/window/DesktopUpdatePrompts.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/MainWindow.h"
#include "app/window/WindowDialogs.h"
#include "common/LinkError.h"
#include "common/LinkFolder.h"
#include "platform/MYOBProgram.h"
#include "platform/StopSignals.h"
#include "posting/RunControl.h"
#include "staging/StagingEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <cstdio>

namespace tervano {

namespace {

constexpr int kSilentRunDelayMs = 300;

// The retries of a transaction that MYOB refused with a lock: TERVANOMYOB_LOCK_RETRIES tries
// (3 by default) with pauses adding up to TERVANOMYOB_LOCK_RETRY_SPAN_MS (10 s by default).
LockRetryPolicy lockRetryPolicyFromEnvironment() {
    LockRetryPolicy policy;
    bool ok = false;
    const int tries = qEnvironmentVariableIntValue("TERVANOMYOB_LOCK_RETRIES", &ok);
    if (ok && tries >= 1) {
        policy.tries = tries;
    }
    const int span = qEnvironmentVariableIntValue("TERVANOMYOB_LOCK_RETRY_SPAN_MS", &ok);
    if (ok && span >= 0) {
        policy.spanMs = span;
    }
    return policy;
}

// How often a background run notes a long batch's progress in its log:
// TERVANOMYOB_PROGRESS_LOG_SECONDS (every 5 minutes by default).
ProgressHeartbeat progressHeartbeatFromEnvironment() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TERVANOMYOB_PROGRESS_LOG_SECONDS", &ok);
    if (ok && seconds >= 1) {
        return ProgressHeartbeat(std::chrono::seconds(seconds));
    }
    return ProgressHeartbeat();
}

RunControl runControlFor(const StopSignals& stop, const RunControl::Hold& hold) {
    return RunControl{[&stop] { return stop.requested(); }, lockRetryPolicyFromEnvironment(), hold};
}

// The program's stop handling, in place before the embedded database engine is first used
// and again after each opening of the links, since the engine installs handlers of its own.
void wireStop(StopSignals& stop, LinkSession& session, PostingRun& run,
              const RunControl::Hold& hold) {
    refuseEngineShutdownOnSignal(&StopSignals::requestFromAnyThread);
    session.setAfterLinksOpened([&stop] { stop.install(); });
    run.setControl(runControlFor(stop, hold));
}

// The exit status and the summary on standard output, the only thing written there, so that
// a scheduler's mail holds just that.
int reportSilentRun(const SilentRunResult& result, RunReport report) {
    if (result.refused) {
        report.ending = RunReport::Ending::Refused;
    } else if (result.errorEscaped) {
        report.ending = RunReport::Ending::Escaped;
        report.error = result.error;
    }
    for (const QString& line : report.summaryLines(result.logFile)) {
        std::fputs(line.toLocal8Bit().constData(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    return report.exitStatus();
}

int runInBackground(int argc, char** argv, const RunModes& modes, const ProgramHooks& hooks) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tervano MYOB Link"));
    StopSignals stop; // as early as it can be: a stop is honoured from here on
    const QString linkFolder = linkFolderPath(QCoreApplication::applicationDirPath());
    BackgroundLog log;
    try {
        // Each entry goes to the file as it is made: a killed run leaves its log.
        log.keepFrom(linkFolder, QDateTime::currentDateTime());
    } catch (const LinkError& error) {
        std::fprintf(stderr, "%s\n", error.what()); // written at the close, if it can be then
    }
    BackgroundUserInterface ui(log, progressHeartbeatFromEnvironment());
    LinkSession session(modes, linkFolder, ui, log);
    session.settings().setMYOBApplicationOptional(!myobProgramCanBeInstalled());
    PostingRun run(session);
    wireStop(stop, session, run, hooks.hold);
    int status = 3;
    QTimer::singleShot(kSilentRunDelayMs, &app, [&session, &run, &status] {
        const SilentRunResult result = silentRun(session, [&run] { run.post(); });
        status = reportSilentRun(result, run.report());
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return status;
}

int runInteractive(int argc, char** argv, const RunModes& modes, const ProgramHooks& hooks) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tervano MYOB Link"));
    StopSignals stop;
    QtWindowDialogs dialogs;
    DialogUserInterface ui(dialogs);
    BackgroundLog unusedLog; // interactive runs show their messages instead
    LinkSession session(modes, linkFolderPath(QCoreApplication::applicationDirPath()), ui,
                        unusedLog);
    session.settings().setMYOBApplicationOptional(!myobProgramCanBeInstalled());
    PostingRun run(session);
    wireStop(stop, session, run, hooks.hold);
    MainWindow window(session, run, dialogs);
    window.attach(ui);
    DesktopUpdatePrompts updatePrompts(&window);
    SystemUpdateCheck updates(ui, updatePrompts, modes.fullDebug, false,
                              [&session] { return session.settings().driverName(); });
    window.setUpdateCheck(&updates.runner());
    window.setRequestStop(&StopSignals::requestFromAnyThread);
    // As with Close: a running run stops at its next safe point and the window closes then.
    QObject::connect(&stop, &StopSignals::stopRequested, &window, &QWidget::close);
    if (hooks.beforeShow) {
        hooks.beforeShow(window, ui);
    }
    window.show();
    const int exitCode = QApplication::exec();
    session.writeDebugLog(QDateTime::currentDateTime());
    return exitCode;
}

} // namespace

int runProgram(int argc, char** argv, const ProgramHooks& hooks) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const RunModes modes = RunModes::fromArguments(arguments);
    return modes.backgroundMode ? runInBackground(argc, argv, modes, hooks)
                                : runInteractive(argc, argv, modes, hooks);
}

} // namespace tervano
