// The main window driven through its widgets against real link folders: setting a link up
// from an empty settings file, the tab and record-button rules, a posting run with its live
// progress grid, and what a click or a close during a run may do.

#include "support/WindowTestSupport.h"

#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/RunModes.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/ErrorListDelegate.h"
#include "app/window/MainWindow.h"
#include "app/window/ProcessPage.h"
#include "app/window/ProgressGridModel.h"
#include "app/window/SettingsPage.h"
#include "tablefile/MemTable.h"
#include "tablefile/TableFile.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tervano;
using test::RecordingDialogs;
using test::WindowDemoFolder;

namespace {

// The program as main() wires it, with the dialogs answered by the test.
struct ProgramUnderTest : test::WindowProgram {
    using WindowProgram::WindowProgram;

    // Searches the whole widget tree of the window by object name. If no child has that name, it
    // records a non-fatal failure that carries the name and returns nullptr, and the test carries
    // on.
    template <typename T> T* find(const char* name) const {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The record actions are found by object name just like widgets. Their enabled and visible
    // flags are what the tests read as the record buttons' state.
    QAction* action(const char* name) const { return find<QAction>(name); }
    // Gives the index of the page tab now shown, which the tests compare with the MainWindow::Tab
    // constants. A refused tab switch shows up here as the old index.
    int tab() const { return window.pageTabs()->currentIndex(); }
};

// %1 is filled with the name of the first setup item still missing, such as "Cutover Date" and
// then "Receive Path".
const QString kCompleteMessage = QStringLiteral("Please complete Configuration Settings (%1)");

} // namespace

// The program starts with no settings file, so it opens on Setup and asks for the first missing
// item before any other tab can be reached.
TEST(MainWindow, SetsUpALinkFromAnEmptySettingsFileThroughTheWidgets) {
    WindowDemoFolder folder;
    // The assertion makes sure the file is really gone, so the program cannot load a stored record
    // that would satisfy the checks below.
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("alsetup.cfg"))));
    ProgramUnderTest program(folder.dir());
    program.show();

    EXPECT_EQ(program.tab(), MainWindow::TabSetup);
    ASSERT_FALSE(program.dialogs.informationShown.isEmpty());
    EXPECT_EQ(program.dialogs.informationShown.first(), kCompleteMessage.arg("Cutover Date"));
    // The only installed driver was stored on its own and is shown.
    EXPECT_EQ(program.find<QComboBox>("cbxODBC")->currentText(), "MYOB ODBC Driver (stand-in)");
    // With no stored record the multi-user choice is checked, and the protocol combo is shown only
    // with it; the next test shows the single-user case hiding it.
    EXPECT_TRUE(program.find<QRadioButton>("rbMulti")->isChecked());
    EXPECT_TRUE(program.find<QComboBox>("cbxProtocol")->isVisible());

    // Leaving the tab with a missing item keeps it and names the item.
    program.dialogs.informationShown.clear();
    // Setting the index directly goes through the same guard as a click, so the tab falls back to
    // Setup and exactly one message is shown.
    program.window.pageTabs()->setCurrentIndex(MainWindow::TabProcess);
    EXPECT_EQ(program.tab(), MainWindow::TabSetup);
    EXPECT_EQ(program.dialogs.informationShown, QStringList{kCompleteMessage.arg("Cutover Date")});
    // Return commits the typed date, so the next refused switch names the next missing item
    // instead of the date again.
    QTest::keyClicks(program.find<QLineEdit>("dteCutoverDate"), "1 Mar 2026");
    QTest::keyClick(program.find<QLineEdit>("dteCutoverDate"), Qt::Key_Return);
    program.dialogs.informationShown.clear();
    program.window.pageTabs()->setCurrentIndex(MainWindow::TabProcess);
    EXPECT_EQ(program.tab(), MainWindow::TabSetup);
    EXPECT_EQ(program.dialogs.informationShown, QStringList{kCompleteMessage.arg("Receive Path")});

    // Record buttons follow the record's state: editing since the first change.
    EXPECT_TRUE(program.action("acSave")->isEnabled());
    // From the first changed field the record is in edit, so Save and Cancel are enabled while Add
    // and Delete are hidden.
    EXPECT_TRUE(program.action("acCancel")->isEnabled());
    EXPECT_FALSE(program.action("acAdd")->isVisible());
    EXPECT_FALSE(program.action("acDelete")->isVisible());

    // The pickers hand their choice to the fields; typing does the rest.
    program.dialogs.folderAnswers = {folder.file(QStringLiteral("pending"))};
    // The folder picker takes the queued answer in place of a real dialog and writes it into
    // edtInPath, which is checked a few lines below. The file picker does the same with the
    // company file.
    QTest::mouseClick(program.find<QToolButton>("edtInPathPicker"), Qt::LeftButton);
    program.dialogs.fileAnswers = {folder.file(QStringLiteral("demo.myo"))};
    QTest::mouseClick(program.find<QToolButton>("edtCoFilePicker"), Qt::LeftButton);
    QTest::keyClicks(program.find<QLineEdit>("edtOutPath"), folder.file("processed"));
    QTest::keyClicks(program.find<QLineEdit>("edtMYOBApp"), "/opt/myob/myob.exe");
    QTest::keyClicks(program.find<QLineEdit>("edtUser"), "Administrator");
    auto* password = program.find<QLineEdit>("edtPwd");
    // The password is masked and limited to 12 characters, and the user name is limited to 25.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->maxLength(), 12);
    EXPECT_EQ(program.find<QLineEdit>("edtUser")->maxLength(), 25);
    EXPECT_EQ(program.find<QLineEdit>("edtInPath")->text(), folder.file("pending"));

    // The values on screen open the company file before they are saved.
    program.dialogs.informationShown.clear();
    // One information message means the connection opened. If it did not, the assertion prints
    // every error shown, joined with '|'.
    QTest::mouseClick(program.find<QPushButton>("btnTestConnection"), Qt::LeftButton);
    ASSERT_EQ(program.dialogs.informationShown.size(), 1)
        << program.dialogs.errorsShown.join('|').toStdString();
    EXPECT_TRUE(program.dialogs.informationShown.first().contains("was opened (MYOB edition 0"));
    EXPECT_EQ(program.session.settings().state(), EditMode::Edit); // the driver made the record

    // Ctrl+S on the window saves the record, which turns Save off and leaves the MYOB connection
    // open.
    QTest::keyClick(&program.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(program.action("acSave")->isEnabled());
    EXPECT_TRUE(program.session.myob().connection().isOpen())
        << program.dialogs.errorsShown.join('|').toStdString();
    EXPECT_TRUE(program.dialogs.errorsShown.isEmpty())
        << program.dialogs.errorsShown.join('|').toStdString();

    // Reads alsetup.cfg back with the same field list the settings use, so the check covers what
    // reached the disk and not what the window holds.
    MemTable stored(LinkSettings::setupFields());
    loadTableFile(stored, folder.file(QStringLiteral("alsetup.cfg")));
    ASSERT_EQ(stored.rowCount(), 1);
    // Both paths were typed without a trailing separator, and the stored values have one appended.
    EXPECT_EQ(stored.text(0, "InPath"), folder.file("pending") + QDir::separator());
    EXPECT_EQ(stored.text(0, "OutPath"), folder.file("processed") + QDir::separator());
    // No protocol was chosen, so the combo's initial value was stored. SingleUser is false because
    // the multi-user radio stayed checked.
    EXPECT_EQ(stored.text(0, "Protocol"), "TCP/IP");
    EXPECT_EQ(stored.value(0, "SingleUser"), QVariant(false));
    EXPECT_EQ(stored.value(0, "Cutover"), QVariant(QDate(2026, 3, 1)));
    EXPECT_EQ(stored.text(0, "DriverName"), "MYOB ODBC Driver (stand-in)");
    // The page shows the normalised record, and the pending count of the new folder.
    EXPECT_EQ(program.find<QLineEdit>("edtInPath")->text(),
              folder.file("pending") + QDir::separator());
    // After saving, the pending count is worked out again from the new receive folder, which holds
    // three files in the demo folder.
    EXPECT_EQ(program.find<QLabel>("lblCount")->text(),
              "There are [3] files waiting to be processed");

    // Now that every setup item is complete, the same switch that was refused earlier is allowed.
    program.window.pageTabs()->setCurrentIndex(MainWindow::TabProcess);
    EXPECT_EQ(program.tab(), MainWindow::TabProcess);
}

TEST(MainWindow, CancelAfterTogglingTheRadioButtonsRestoresTheStoredChoice) {
    // The stored record is single-user, and a complete setup lets the program open on the Process
    // tab.
    WindowDemoFolder folder; // stored: single-user
    ProgramUnderTest program(folder.dir());
    program.show();
    ASSERT_EQ(program.tab(), MainWindow::TabProcess);
    program.window.pageTabs()->setCurrentIndex(MainWindow::TabSetup);
    auto* single = program.find<QRadioButton>("rbSingle");
    auto* multi = program.find<QRadioButton>("rbMulti");
    ASSERT_TRUE(single->isChecked());
    EXPECT_FALSE(program.find<QComboBox>("cbxProtocol")->isVisible());
    EXPECT_FALSE(program.action("acSave")->isEnabled());

    // Clicking the other radio is enough to put the settings record into Edit, show the protocol
    // combo and turn Save on.
    QTest::mouseClick(multi, Qt::LeftButton);
    EXPECT_TRUE(program.find<QComboBox>("cbxProtocol")->isVisible());
    EXPECT_EQ(program.session.settings().state(), EditMode::Edit);
    EXPECT_TRUE(program.action("acSave")->isEnabled());

    // Escape cancels the edit, so the stored single-user choice comes back, the record returns to
    // Browse, and both Save and Cancel are disabled.
    QTest::keyClick(&program.window, Qt::Key_Escape);
    EXPECT_TRUE(single->isChecked());
    EXPECT_FALSE(program.find<QComboBox>("cbxProtocol")->isVisible());
    EXPECT_EQ(program.session.settings().state(), EditMode::Browse);
    EXPECT_TRUE(program.session.settings().singleUser());
    EXPECT_FALSE(program.action("acSave")->isEnabled());
    EXPECT_FALSE(program.action("acCancel")->isEnabled());
}

TEST(MainWindow, ProcessPostsTheBatchesWithALiveGridAndASecondProcessPostsNothing) {
    WindowDemoFolder folder;
    ProgramUnderTest program(folder.dir());
    program.show();
    auto* count = program.find<QLabel>("lblCount");
    EXPECT_EQ(count->text(), "There are [3] files waiting to be processed");
    EXPECT_TRUE(program.find<QLineEdit>("dteLastRun")->text().isEmpty());
    auto* process = program.find<QPushButton>("btnProcess");
    ASSERT_TRUE(process->isVisible() && process->isEnabled());

    // The view's model is watched rather than the run's own grid, so the checks see exactly what
    // the user sees.
    const QAbstractItemModel* model = program.find<QTableView>("gridProgress")->model();
    int rowsSeenDuringRun = 0;
    // This runs only while run.running() is true, so a nonzero count proves that rows appear
    // during the run and not only once it is over.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
        if (program.run.running()) {
            rowsSeenDuringRun = model->rowCount();
        }
    });
    // The module bar follows the module in hand: its maximum is the module's transactions.
    const QProgressBar* bar = program.find<QProgressBar>("progressBar");
    int largestBarMaximum = 0;
    // Keeps the largest maximum the module bar reaches during the run; the check expects at least
    // 3.
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&] {
        if (program.run.running()) {
            largestBarMaximum = std::max(largestBarMaximum, bar->maximum());
        }
    });
    // The click returns only after the run is over, so every check below reads the final state.
    QTest::mouseClick(process, Qt::LeftButton);

    EXPECT_TRUE(program.dialogs.informationShown.contains("Processing Completed"));
    EXPECT_GT(rowsSeenDuringRun, 0);
    EXPECT_GE(largestBarMaximum, 3);
    const int rows = model->rowCount();
    EXPECT_EQ(rows, program.run.grid().rowCount());
    ASSERT_GE(rows, 3); // at least one module per batch
    int salesRow = -1;
    for (int row = 0; row < rows; ++row) {
        // Every row must be ticked complete and have a record count and a batch number. The row
        // for Sales Invoices is kept for the error checks that follow.
        EXPECT_EQ(model->index(row, ColumnComplete).data(Qt::CheckStateRole), Qt::Checked);
        EXPECT_FALSE(model->index(row, ColumnRecordsProcessed).data().toString().isEmpty());
        EXPECT_FALSE(model->index(row, ColumnBatchNo).data().toString().isEmpty());
        if (model->index(row, ColumnTableName).data().toString() == "Sales Invoices") {
            salesRow = row;
        }
    }
    ASSERT_GE(salesRow, 0);
    // The error list cell holds one message per line, so it is split on '\n' before looking for
    // the null AccountNumber message. The count cell reads "1".
    EXPECT_TRUE(model->index(salesRow, ColumnErrorList)
                    .data()
                    .toString()
                    .split('\n')
                    .contains("Null value in parameter: AccountNumber"));
    EXPECT_EQ(model->index(salesRow, ColumnErrorCount).data().toString(), "1");
    // showErrorList returns the popup for the given row, and the cast exposes its text. The popup
    // is closed once it has been read.
    auto* popup =
        qobject_cast<ErrorListPopup*>(program.window.processPage()->showErrorList(salesRow));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->text().contains("Null value in parameter: AccountNumber"));
    popup->close();

    // After a run the last-run field is filled, the pending count is zero and Process is disabled,
    // because nothing is left to post.
    EXPECT_FALSE(program.find<QLineEdit>("dteLastRun")->text().isEmpty());
    EXPECT_EQ(count->text(), "There are [0] files waiting to be processed");
    EXPECT_FALSE(process->isEnabled());

    // processPending is called directly because the button is disabled. The journal line count
    // stays the same and the grid is cleared to zero rows.
    const int lines = folder.count("select count(*) from GeneralJournals");
    EXPECT_GT(lines, 0);
    program.window.processPending();
    EXPECT_EQ(folder.count("select count(*) from GeneralJournals"), lines);
    EXPECT_EQ(model->rowCount(), 0);
}

TEST(MainWindow, AClickOrACloseDuringARunWaitsForItsEnd) {
    WindowDemoFolder folder;
    ProgramUnderTest program(folder.dir());
    program.show();
    auto* process = program.find<QPushButton>("btnProcess");
    const QAbstractItemModel* model = program.find<QTableView>("gridProgress")->model();
    // Each flag starts at the opposite of its expected value, so the checks also fail if the
    // handler never runs.
    bool tried = false;
    bool stillShown = false;
    bool connectionOpen = false;
    bool saveEnabled = true;
    bool settingsEnabled = true;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
        // The handler acts only once, on the first row inserted while the run is going on.
        if (!program.run.running() || tried) {
            return;
        }
        tried = true;
        EXPECT_FALSE(process->isEnabled());
        // processPending is called directly because the button is already disabled at this point.
        program.window.processPending(); // a click queued before the button went grey
        // A close during the run leaves the window shown and the connection open, with Save and
        // the settings fields disabled.
        program.window.close();
        stillShown = program.window.isVisible();
        connectionOpen = program.session.myob().connection().isOpen();
        saveEnabled = program.action("acSave")->isEnabled();
        settingsEnabled = program.find<QWidget>("edtInPath")->isEnabled();
    });
    QTest::mouseClick(process, Qt::LeftButton);

    EXPECT_TRUE(tried);
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(connectionOpen);
    EXPECT_FALSE(saveEnabled);
    EXPECT_FALSE(settingsEnabled);
    // The close came once the run was over, and closed the connection then.
    EXPECT_FALSE(program.window.isVisible());
    // Once the run has ended, the deferred close hides the window and closes the connection.
    EXPECT_FALSE(program.session.myob().connection().isOpen());
    // One run's worth: every MYOB journal once.
    const int journals = folder.count("select count(*) from GeneralJournals");
    EXPECT_GT(journals, 0);
    // A distinct Memo count equal to the row count means no journal was written twice. Together
    // with a single "Processing Completed", this shows the extra processPending started no second
    // run.
    EXPECT_EQ(folder.count("select count(distinct Memo) from GeneralJournals"), journals);
    EXPECT_EQ(program.dialogs.informationShown.count("Processing Completed"), 1);
}

TEST(MainWindow, DeveloperControlsShowOnlyWithFullDebugInAnyLetterCase) {
    // "FULLDEBUG" and "fullDebug" both turn the controls on, while an empty argument and
    // "DEBUGLOG" do not.
    const struct {
        const char* argument;
        bool shown;
    } cases[] = {{"FULLDEBUG", true}, {"fullDebug", true}, {"", false}, {"DEBUGLOG", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // An empty folder is used because the developer controls depend only on the argument.
        test::TempFolder empty;
        ProgramUnderTest program(empty.path(), QString::fromLatin1(c.argument));
        EXPECT_EQ(program.window.pageTabs()->isTabVisible(MainWindow::TabStructure), c.shown);
        // The Structure tab keeps its text even when hidden.
        EXPECT_EQ(program.window.pageTabs()->tabText(MainWindow::TabStructure),
                  "MYOB Structure (Temp)");
        for (const char* name :
             {"btnSAValid", "btnJournalsLoad", "btnSaveJournals", "btnReadBatch"}) {
            // isVisibleTo(window) is used because these buttons sit on pages that are not shown,
            // where isVisible would be false either way.
            EXPECT_EQ(program.find<QPushButton>(name)->isVisibleTo(&program.window), c.shown)
                << name;
        }
        // The ODBC driver combo accepts typing only with full debug.
        EXPECT_EQ(program.find<QComboBox>("cbxODBC")->isEditable(), c.shown);
    }
}
