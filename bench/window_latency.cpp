// How promptly the window answers while a Process runs: the link folder named on the command
// line (made by bench/window_latency.sh, its environment set) is opened in the real window,
// offscreen or on the display, and its pending batches are posted with an event posted to the
// window every 10 ms from another thread. Prints, per phase of the run (the progress window's
// caption, or "posting" between them), how many events, the median, the 99th percentile and
// the longest time from posting an event to its handling.
//
//   bench_window_latency LINK_FOLDER

#include "QuietDialogs.h"
#include "app/BackgroundLog.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/RunModes.h"
#include "app/forms/ProgressWindow.h"
#include "app/forms/ProgressWindowController.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/MainWindow.h"
#include "app/window/WindowDialogs.h"
#include "support/LatencyProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace tervano;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_window_latency LINK_FOLDER\n");
        return 2;
    }
    bench::QuietDialogs dialogs;
    DialogUserInterface ui(dialogs);
    BackgroundLog unusedLog;
    LinkSession session(RunModes::fromArguments({QStringLiteral("tervanomyob")}),
                        QString::fromLocal8Bit(argv[1]), ui, unusedLog);
    PostingRun run(session);
    MainWindow window(session, run, dialogs);
    window.attach(ui);
    window.show();
    while (!window.formShown()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    test::LatencyProbe probe([&ui] {
        const ProgressWindow* working = ui.progress().window();
        return working != nullptr && working->isVisible() ? working->windowTitle()
                                                          : QStringLiteral("posting");
    });
    QElapsedTimer clock;
    clock.start();
    probe.start();
    window.processPending();
    probe.stop();
    std::printf("run: %.1f s, %s\n", static_cast<double>(clock.elapsed()) / 1000.0,
                qPrintable(run.report().summaryLines(QString()).join(QStringLiteral("; "))));
    std::printf("%s", qPrintable(probe.distribution()));
    return dialogs.errors == 0 ? 0 : 1;
}
