// Program entry: the first argument picks the run mode. BACKGROUND never creates a
// QApplication, so a silent run works on a machine without a display.

#include "app/BackgroundUserInterface.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/RunModes.h"
#include "app/SystemUpdateCheck.h"
#include "app/window/DesktopUpdatePrompts.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/MainWindow.h"
#include "app/window/ScreenshotTour.h"
#include "app/window/WindowDialogs.h"
#include "common/LinkFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <memory>

using namespace tervano;

namespace {

constexpr int kSilentRunDelayMs = 300;

int runInBackground(int argc, char** argv, const RunModes& modes) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tervano MYOB Link"));
    BackgroundLog log;
    BackgroundUserInterface ui(log);
    LinkSession session(modes, linkFolderPath(QCoreApplication::applicationDirPath()), ui, log);
    PostingRun run(session);
    QTimer::singleShot(kSilentRunDelayMs, &app, [&session, &run] {
        SilentRun(session, [&run] { run.ProcessPendingBatches(); });
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

int runInteractive(int argc, char** argv, const RunModes& modes) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tervano MYOB Link"));
    QtWindowDialogs dialogs;
    DialogUserInterface ui(dialogs);
    BackgroundLog unusedLog; // interactive runs show their messages instead
    LinkSession session(modes, linkFolderPath(QCoreApplication::applicationDirPath()), ui,
                        unusedLog);
    PostingRun run(session);
    MainWindow window(session, run, dialogs);
    window.attach(ui);
    DesktopUpdatePrompts updatePrompts(&window);
    SystemUpdateCheck updates(ui, updatePrompts, modes.FullDebug, false,
                              [&session] { return session.settings().DriverName(); });
    window.setUpdateCheck(&updates.runner());
    // The pictures of the README: only when asked for through the environment.
    const QString screenshotFolder = qEnvironmentVariable("TERVANOMYOB_SCREENSHOT_DIR");
    std::unique_ptr<ScreenshotTour> tour;
    if (!screenshotFolder.isEmpty()) {
        tour = std::make_unique<ScreenshotTour>(window, ui, screenshotFolder);
    }
    window.show();
    const int exitCode = QApplication::exec();
    session.WriteDebugLog(QDateTime::currentDateTime());
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const RunModes modes = RunModes::FromArguments(arguments);
    return modes.BackgroundMode ? runInBackground(argc, argv, modes)
                                : runInteractive(argc, argv, modes);
}
