/*
 * Drives the main window through a fixed sequence and saves PNG grabs of it into a folder. A 150
 * ms timer runs tick, which watches the active modal widget. It grabs and rejects an update
 * dialog, grabs one message box shown before the form appears, and clicks every message box's
 * default or first button, so no nested loop waits for a user. Once the form is shown, tick
 * schedules tour a single time. tour grabs the process, settings, progress and structure views,
 * then quits the application. settle pumps events before each grab so the grab shows the repainted
 * window.
 */
#include "app/window/ScreenshotTour.h"

#include "app/forms/UpdateDialog.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/MainWindow.h"
#include "app/window/SettingsPage.h"
#include "app/window/StructurePage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QThread>
#include <cstdio>

namespace tervano {

ScreenshotTour::ScreenshotTour(MainWindow& window, DialogUserInterface& ui, QString folder)
    : window_(window), ui_(ui), folder_(std::move(folder)) {
    // The folder and any missing parents are created before the first grab.
    QDir().mkpath(folder_);
    watcher_.setInterval(150);
    connect(&watcher_, &QTimer::timeout, this, &ScreenshotTour::tick);
    watcher_.start();
}

void ScreenshotTour::settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    // Events are pumped for the whole interval. The 10 ms sleeps keep the loop from spinning the
    // processor.
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void ScreenshotTour::saveScreenArea(const QString& name) {
    settle(300);
    const QString path = QDir(folder_).filePath(name);
    // frameGeometry includes the title bar and borders. Grabbing the whole screen (window 0) at
    // those coordinates captures the frame as well.
    const QRect area = window_.frameGeometry();
    QScreen* screen = window_.screen();
    if (!screen ||
        !screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path)) {
        // A failed grab is only reported on standard error, and the tour goes on.
        std::fprintf(stderr, "screenshot %s could not be written\n", qPrintable(path));
    }
}

void ScreenshotTour::tick() {
    // Runs inside every nested event loop: message boxes and the run's pumping.
    if (auto* offer = qobject_cast<UpdateDialog*>(QApplication::activeModalWidget())) {
        saveScreenArea(QStringLiteral("update-dialog.png"));
        offer->reject();
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // Only the first message box, and only one shown before the form, is saved. Every box is
        // still answered.
        if (!messageSaved_ && !window_.formShown()) {
            messageSaved_ = true;
            saveScreenArea(QStringLiteral("settings-message.png"));
        }
        QAbstractButton* button = box->defaultButton();
        // A box without a default button is answered with its first button. A box with no buttons
        // at all is left open.
        if (button == nullptr && !box->buttons().isEmpty()) {
            button = box->buttons().first();
        }
        if (button != nullptr) {
            button->click();
        }
        return;
    }
    const TfrmWorking* working = ui_.progress().window();
    // The progress window is saved once, the first time a tick finds it visible.
    if (!progressSaved_ && working != nullptr && working->isVisible()) {
        progressSaved_ = true;
        saveScreenArea(QStringLiteral("progress-window.png"));
        return;
    }
    if (!started_ && window_.formShown()) {
        started_ = true;
        // From a timer of its own: the watcher must keep answering message boxes while the
        // tour's run goes on, and a timer never fires inside its own handler.
        QTimer::singleShot(0, this, &ScreenshotTour::tour);
    }
}

void ScreenshotTour::tour() {
    if (window_.pcMaster()->currentIndex() == MainWindow::TabSetup) {
        // A link folder without settings: the message was the picture.
        saveScreenArea(QStringLiteral("settings-empty.png"));
        QApplication::quit();
        return;
    }
    if (window_.pcMaster()->isTabVisible(MainWindow::TabStructure)) {
        // Started with the developer switch: the structure tab over the accounts only.
        window_.pcMaster()->setCurrentIndex(MainWindow::TabStructure);
        StructurePage* page = window_.structurePage();
        page->btnGetTablesClick();
        const QList<QListWidgetItem*> tables =
            page->tableList()->findItems(QStringLiteral("Accounts"), Qt::MatchExactly);
        if (!tables.isEmpty()) {
            page->tableList()->setCurrentItem(tables.first());
            page->tableClicked();
            page->btnViewTableClick();
        }
        saveScreenArea(QStringLiteral("structure.png"));
        QApplication::quit();
        return;
    }
    saveScreenArea(QStringLiteral("process-before.png"));
    window_.pcMaster()->setCurrentIndex(MainWindow::TabSetup);
    auto* single = window_.settingsPage()->findChild<QRadioButton*>(QStringLiteral("rbSingle"));
    auto* multi = window_.settingsPage()->findChild<QRadioButton*>(QStringLiteral("rbMulti"));
    // Each radio is clicked as a user would click it. Between the two grabs the window is shrunk
    // to its minimum size for one grab and then restored to its former size.
    if (single && multi) {
        single->click();
        window_.acCancelExecute();
        saveScreenArea(QStringLiteral("settings-single.png"));
        const QSize size = window_.size();
        window_.resize(window_.minimumSize());
        saveScreenArea(QStringLiteral("settings-minimum-size.png"));
        window_.resize(size);
        multi->click();
        saveScreenArea(QStringLiteral("settings-multi.png"));
        window_.acCancelExecute();
    }
    auto* reconcile = window_.settingsPage()->findChild<QPushButton*>(QStringLiteral("btnMatchPO"));
    auto* scroll = window_.settingsPage()->findChild<QScrollArea*>();
    if (reconcile && scroll) {
        scroll->ensureWidgetVisible(reconcile);
        saveScreenArea(QStringLiteral("settings-reconcile.png"));
        // Scrolls back to the cutover date field after the reconcile button's grab.
        scroll->ensureWidgetVisible(
            window_.settingsPage()->findChild<QWidget*>(QStringLiteral("dteCutoverDate")));
    }
    window_.pcMaster()->setCurrentIndex(MainWindow::TabProcess);
    // The progress window as the supplier index step shows it; a run's own steps are too
    // quick on the demo batches to be caught reliably.
    progressSaved_ = true;
    ui_.ShowProgress(QStringLiteral("Reading Supplier ID's..."), 100, false);
    ui_.StepProgress(40);
    saveScreenArea(QStringLiteral("progress-window.png"));
    ui_.HideProgress();
    window_.btnProcessClick();
    saveScreenArea(QStringLiteral("process-after.png"));
    // The update dialog is reached only when this environment variable is set. Its grab and
    // rejection happen in tick.
    if (qEnvironmentVariableIsSet("TERVANOMYOB_UPDATE_SITE")) {
        // The update dialog as a check on demand shows it, from the site the script serves.
        window_.pcMaster()->setCurrentIndex(MainWindow::TabSetup);
        window_.btnUpdatesClick();
    }
    QApplication::quit();
}

} // namespace tervano
