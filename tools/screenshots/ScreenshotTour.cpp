/*
 * Drives the running main window through a fixed sequence of pages and dialogs, saving a PNG of
 * the screen area under the window into the given folder at each step. A 150 ms timer runs `tick`
 * even inside nested event loops. There it pictures and rejects the update dialog, clicks a button
 * on any modal message box, and catches the progress window once. Once the main form shows, it
 * starts `tour` from a zero-delay timer. Dialogs that page code opens modally are caught by an
 * application-wide event filter, which calls the matcher that `pictureOfNextDialog` stores in
 * `nextDialog_` and clears it once it matches. Both tours end by quitting the application.
 */
#include "ScreenshotTour.h"

#include "app/forms/ImportPreviewDialog.h"
#include "app/forms/LookupDialog.h"
#include "app/forms/UpdateDialog.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/MainWindow.h"
#include "app/window/MappingPage.h"
#include "app/window/ProcessPage.h"
#include "app/window/RecordButtons.h"
#include "app/window/ReportViewer.h"
#include "app/window/SettingsPage.h"
#include "app/window/StructurePage.h"
#include "common/LinkError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QThread>
#include <cstdio>

namespace tervano {

ScreenshotTour::ScreenshotTour(MainWindow& window, DialogUserInterface& ui, QString folder)
    : window_(window), ui_(ui), folder_(std::move(folder)) {
    // The return of mkpath is ignored, so a folder that cannot be made shows up only later, as
    // `saveScreenArea`'s message on stderr for each picture.
    QDir().mkpath(folder_);
    watcher_.setInterval(150);
    connect(&watcher_, &QTimer::timeout, this, &ScreenshotTour::tick);
    watcher_.start();
    // Installed on the application object, the filter sees events of every object, including
    // dialogs created later by page code.
    QCoreApplication::instance()->installEventFilter(this);
}

template <typename Dialog> void ScreenshotTour::pictureOfNextDialog(const QString& name) {
    // Only stored here; it runs from `eventFilter` and returns false for any other shown object,
    // so the matcher stays armed until a `Dialog` shows.
    nextDialog_ = [this, name](QObject& shown) {
        auto* dialog = qobject_cast<Dialog*>(&shown);
        if (dialog == nullptr) {
            return false;
        }
        // The timer fires from the dialog's own modal loop, so the grab happens while it is up;
        // `reject` then ends that loop and control returns to the page code that opened it. With
        // the dialog as context, the timer is dropped if the dialog is destroyed first.
        QTimer::singleShot(200, dialog, [this, dialog, name] {
            saveScreenArea(name);
            dialog->reject();
        });
        return true;
    };
}

bool ScreenshotTour::eventFilter(QObject* watched, QEvent* event) {
    // The page shows its dialogs modally from inside its own code: the tour learns of them when
    // they first show.
    if (event->type() == QEvent::Show && nextDialog_ && nextDialog_(*watched)) {
        // Disarmed after one match, so a second dialog of the same class is neither pictured nor
        // rejected.
        nextDialog_ = {};
    }
    return QObject::eventFilter(watched, event);
}

// Pumps events for `ms` milliseconds so layouts, repaints and timers run before a grab, spending
// up to 20 ms per pass and sleeping 10 ms between passes. Because timers fire here, `tick` can run
// inside `settle`, and message boxes get answered meanwhile.
void ScreenshotTour::settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void ScreenshotTour::saveScreenArea(const QString& name, QWidget* over) {
    settle(300);
    const QString path = QDir(folder_).filePath(name);
    // With no window given, the main window is the area.
    const QWidget& shown = over != nullptr ? *over : static_cast<QWidget&>(window_);
    // The frame geometry includes the window decorations, and grabbing that rectangle of the
    // screen rather than the widget also takes in anything drawn over it, such as modal dialogs.
    const QRect area = shown.frameGeometry();
    QScreen* screen = shown.screen();
    // A missing screen and a failed save give the same message; the tour goes on either way.
    if (!screen ||
        !screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path)) {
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
        // Pictured once, and only while the main form is not yet shown; later boxes are just
        // answered.
        if (!messageSaved_ && !window_.formShown()) {
            messageSaved_ = true;
            saveScreenArea(QStringLiteral("settings-message.png"));
        }
        // Default button first, else the first button; a box with no buttons is left for the next
        // tick.
        QAbstractButton* button = box->defaultButton();
        if (button == nullptr && !box->buttons().isEmpty()) {
            button = box->buttons().first();
        }
        if (button != nullptr) {
            button->click();
        }
        return;
    }
    const ProgressWindow* working = ui_.progress().window();
    // `tour` sets `progressSaved_` before showing its own progress window, so this branch only
    // catches a progress window shown before then.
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
    // Opening on the setup tab means there were no settings; `tick` has already pictured and
    // answered the message.
    if (window_.pageTabs()->currentIndex() == MainWindow::TabSetup) {
        // A link folder without settings: the message was the picture.
        saveScreenArea(QStringLiteral("settings-empty.png"));
        QApplication::quit();
        return;
    }
    if (window_.pageTabs()->isTabVisible(MainWindow::TabStructure)) {
        // Started with the developer switch: the structure tab over the accounts only.
        window_.pageTabs()->setCurrentIndex(MainWindow::TabStructure);
        StructurePage* page = window_.structurePage();
        page->listTables();
        const QList<QListWidgetItem*> tables =
            page->tableList()->findItems(QStringLiteral("Accounts"), Qt::MatchExactly);
        // Without an "Accounts" table, the picture shows the table list alone.
        if (!tables.isEmpty()) {
            page->tableList()->setCurrentItem(tables.first());
            page->tableClicked();
            page->viewTable();
        }
        saveScreenArea(QStringLiteral("structure.png"));
        QApplication::quit();
        return;
    }
    saveScreenArea(QStringLiteral("process-before.png"));
    window_.pageTabs()->setCurrentIndex(MainWindow::TabSetup);
    auto* single = window_.settingsPage()->findChild<QRadioButton*>(QStringLiteral("rbSingle"));
    auto* multi = window_.settingsPage()->findChild<QRadioButton*>(QStringLiteral("rbMulti"));
    // If either radio button is missing, the single, minimum-size and multi pictures are all
    // skipped.
    if (single && multi) {
        single->click();
        window_.recordButtons()->cancelEdit();
        saveScreenArea(QStringLiteral("settings-single.png"));
        // The size is restored so later pictures use the window's own size.
        const QSize size = window_.size();
        window_.resize(window_.minimumSize());
        saveScreenArea(QStringLiteral("settings-minimum-size.png"));
        window_.resize(size);
        multi->click();
        saveScreenArea(QStringLiteral("settings-multi.png"));
        window_.recordButtons()->cancelEdit();
    }
    auto* reconcile = window_.settingsPage()->findChild<QPushButton*>(QStringLiteral("btnMatchPO"));
    auto* scroll = window_.settingsPage()->findChild<QScrollArea*>();
    if (reconcile && scroll) {
        scroll->ensureWidgetVisible(reconcile);
        saveScreenArea(QStringLiteral("settings-reconcile.png"));
        // Scrolls back to the cutover date so later views of the page do not start scrolled to the
        // reconcile button.
        scroll->ensureWidgetVisible(
            window_.settingsPage()->findChild<QWidget*>(QStringLiteral("dteCutoverDate")));
    }
    window_.pageTabs()->setCurrentIndex(MainWindow::TabProcess);
    // The progress window as the supplier index step shows it; a run's own steps are too
    // quick on the demo batches to be caught reliably.
    progressSaved_ = true;
    ui_.showProgress(QStringLiteral("Reading Supplier ID's..."), 100, false);
    ui_.stepProgress(40);
    saveScreenArea(QStringLiteral("progress-window.png"));
    ui_.hideProgress();
    ui_.showWait(QStringLiteral("Loading data from batch file..."));
    saveScreenArea(QStringLiteral("progress-wait.png"));
    // The same `hideProgress` also closes the wait window.
    ui_.hideProgress();
    // The preview of the demo batches, then the run and its report.
    window_.previewPending();
    // No viewer means the preview opened no report, and that picture is skipped.
    if (ReportViewer* viewer = window_.processPage()->reportViewer()) {
        viewer->browser()->scrollToAnchor(QStringLiteral("accounts"));
        saveScreenArea(QStringLiteral("report-preview.png"), viewer);
        viewer->close();
    }
    // Message boxes the run raises are answered by `tick` while this call runs.
    window_.processPending();
    saveScreenArea(QStringLiteral("process-after.png"));
    if (ReportViewer* viewer = window_.processPage()->viewReport()) {
        saveScreenArea(QStringLiteral("report-viewer.png"), viewer);
        viewer->browser()->scrollToAnchor(QStringLiteral("accounts"));
        saveScreenArea(QStringLiteral("report-viewer-accounts.png"), viewer);
        viewer->browser()->scrollToAnchor(QStringLiteral("entries"));
        saveScreenArea(QStringLiteral("report-viewer-entries.png"), viewer);
        viewer->close();
    }
    mappingTour();
    // `checkForUpdates` brings up the update dialog, which `tick` pictures and rejects.
    if (qEnvironmentVariableIsSet("TERVANOMYOB_UPDATE_SITE")) {
        // The update dialog as a check on demand shows it, from the site the script serves.
        window_.pageTabs()->setCurrentIndex(MainWindow::TabSetup);
        window_.checkForUpdates();
    }
    QApplication::quit();
}

void ScreenshotTour::mappingTour() {
    MappingPage& page = *window_.mappingPage();
    // After the run, so that the posted batches are those of the demo: three mappings that
    // MYOB refuses (a header, an inactive and a missing account) to show their marks.
    try {
        // A `LinkError` from `addRows` is only printed; the tour goes on with whatever rows the
        // table already has.
        page.table(MappingPage::PageAccounts)
            .addRows({{{QStringLiteral("TervanoCode"), QStringLiteral("HEAD-OFFICE")},
                       {QStringLiteral("MYOBCode"), QStringLiteral("4-0000")}},
                      {{QStringLiteral("TervanoCode"), QStringLiteral("OLD-CLEARING")},
                       {QStringLiteral("MYOBCode"), QStringLiteral("1-1900")}},
                      {{QStringLiteral("TervanoCode"), QStringLiteral("LEGACY-RENT")},
                       {QStringLiteral("MYOBCode"), QStringLiteral("6-9999")}}});
    } catch (const LinkError& error) {
        std::fprintf(stderr, "mapping rows not added: %s\n", error.what());
    }
    window_.pageTabs()->setCurrentIndex(MainWindow::TabMapping);
    QTableView* grid = page.grid(MappingPage::PageAccounts);
    // The row of the refused header account in view, with its tooltip showing.
    const QModelIndex header =
        grid->model()
            ->match(grid->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("HEAD-OFFICE"))
            .value(0);
    if (header.isValid()) {
        grid->scrollTo(header);
    }
    saveScreenArea(QStringLiteral("mapping-accounts.png"));
    page.findChild<QCheckBox*>(QStringLiteral("chkOnlyUnmappedAccounts"))->setChecked(true);
    saveScreenArea(QStringLiteral("mapping-only-unmapped.png"));
    // Unchecked again so the steps after see every row.
    page.findChild<QCheckBox*>(QStringLiteral("chkOnlyUnmappedAccounts"))->setChecked(false);

    // Armed before `lookupCell` because the dialog is modal: the call returns only after the
    // filter's timer has rejected it.
    pictureOfNextDialog<LookupDialog>(QStringLiteral("lookup-accounts.png"));
    const QModelIndex web =
        grid->model()
            ->match(grid->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("SALES-WEB"))
            .value(0);
    if (web.isValid()) {
        // The cell looked up is the second column of that row.
        grid->setCurrentIndex(web.siblingAtColumn(1));
        page.lookupCell(MappingPage::PageAccounts, web.siblingAtColumn(1));
    }
    // Disarmed in case no lookup dialog showed, so that a later dialog is not caught under this
    // name.
    nextDialog_ = {};

    // An import with a new row, a change and three rows it refuses, previewed and cancelled.
    const QString csv = QDir(page.linkFolder()).filePath(QStringLiteral("accounts.csv"));
    QFile file(csv);
    // If the file cannot be written, the import still runs on whatever file is at that path.
    if (file.open(QIODevice::WriteOnly)) {
        // The rows end in CRLF, one field is quoted because it contains a comma, and `GRNI`
        // appears twice with different jobs.
        file.write("TervanoCode,MYOBCode,MYOBJob\r\n"
                   "SALES-WEB,4-1000,J100\r\n"
                   "SALES-AKL,4-1000,\r\n"
                   "FREIGHT-REC,4-2000,\r\n"
                   "REPAIRS,6-9000,\r\n"
                   "\"BANK-MAIN, SECOND\",1-1100,\r\n"
                   "GRNI,2-1200,J100\r\n"
                   "GRNI,2-1200,\r\n");
        file.close();
    }
    pictureOfNextDialog<ImportPreviewDialog>(QStringLiteral("mapping-import-preview.png"));
    page.importCsvFile(MappingPage::PageAccounts, csv);
    // Disarmed as above, in case the import showed no preview.
    nextDialog_ = {};
}

} // namespace tervano
