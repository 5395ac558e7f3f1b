// The reconciliation boxes of the settings tab, the structure tab and the developer buttons,
// driven offscreen through their widgets with the file dialogs answered by the test.

#include "support/WindowTestSupport.h"

#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/RunModes.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/MainWindow.h"
#include "app/window/StructurePage.h"
#include "diagnostics/MYOBStructure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tervano;
using test::RecordingDialogs;
using test::WindowDemoFolder;

namespace {

// Shows the window on construction, so the widgets the tests click are visible and can take input.
struct ProgramUnderTest : test::WindowProgram {
    explicit ProgramUnderTest(const QString& linkFolder, const QString& argument = {})
        : WindowProgram(linkFolder, argument) {
        show();
    }

    // Finds the button by object name and clicks it. A failed ASSERT here ends only this helper,
    // not the calling test, so the test goes on after a missing button and fails later checks.
    void click(const char* name) const {
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
};

// Reads the file as Latin-1 and turns CRLF into LF. Empty lines are dropped, so a trailing newline
// adds no empty last entry.
QStringList textLines(const QString& path) {
    QString text = QString::fromLatin1(test::readBytes(path));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Posts the demo batches with the real program and exports what the sandbox then holds.
QString postAndExport(const WindowDemoFolder& folder, const QString& kind) {
    // Runs the real program in BACKGROUND mode, with its home folder and ODBC configuration
    // pointed into the demo folder, so it posts the pending demo batches.
    const auto posted = test::runProgram(
        test::binPath(QStringLiteral("tervanomyob")), {QStringLiteral("BACKGROUND")},
        {QStringLiteral("TERVANOMYOB_HOME=") + folder.dir(),
         QStringLiteral("ODBCSYSINI=") + folder.file(QStringLiteral("odbc"))});
    // 1: batch 102 is acknowledged "Batch Failed" for its unmapped sales line.
    EXPECT_EQ(posted.exitCode, 1) << posted.err.toStdString();
    const QString out = folder.file(kind + QStringLiteral("-export.csv"));
    // A separate sandbox tool exports the posted data of the given kind to a CSV file for the
    // reconcile checks.
    const auto exported = test::runProgram(
        test::binPath(QStringLiteral("myob-sandbox")),
        {QStringLiteral("export"), kind, folder.file(QStringLiteral("demo.myo")), out});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    return out;
}

// Paths of the three demo batches under pending/History; the tests that use them post first.
QStringList history(const WindowDemoFolder& folder) {
    QStringList paths;
    for (const char* name : {"ACC_101.dat", "ACC_102.dat", "ACC_103.dat"}) {
        paths << folder.file(QStringLiteral("pending/History/") + QString::fromLatin1(name));
    }
    return paths;
}

} // namespace

TEST(ReconcileWindow, TheReconcileButtonRunsTheChosenBatchesAgainstTheChosenExport) {
    WindowDemoFolder folder;
    const QString exported = postAndExport(folder, QStringLiteral("journals"));
    ProgramUnderTest program(folder.dir());
    program.window.pageTabs()->setCurrentIndex(MainWindow::TabSetup);
    // Each inner list answers one file dialog in turn: the last batch for the batch dialog, then
    // the journals export.
    program.dialogs.filesAnswers = {{history(folder).last()}, {exported}};
    program.click("btnCreateMatch");

    const LinkSettings& settings = program.session.settings();
    // Each recorded dialog lists caption, start folder, filters, preselected filter and whether
    // one or several files may be chosen. The batch dialog starts in the receive path; the export
    // dialog starts in the company file's folder.
    EXPECT_EQ(
        program.dialogs.filesAsked,
        (QStringList{"Open|" + settings.inPath() +
                         "|Tervano Batch Files (*.dat);;All Files (*)||several",
                     "Open MYOB Export File|" + QFileInfo(settings.companyFile()).absolutePath() +
                         "|Comma Separated File (*.csv);;Text Files (*.txt);;All Files "
                         "(*)|Text Files (*.txt)|one"}));
    // Reconciling switches the window to the process tab.
    EXPECT_EQ(program.window.pageTabs()->currentIndex(), MainWindow::TabProcess);
    EXPECT_EQ(program.dialogs.informationShown, QStringList{"No missing records were found"});
    EXPECT_TRUE(program.dialogs.errorsShown.isEmpty())
        << program.dialogs.errorsShown.join('\n').toStdString();
    // The match file is named after the batch and written to the link folder.
    EXPECT_TRUE(QFile::exists(folder.file("ACC_103.dat_MATCH.csv")));

    // A cancelled batch choice asks nothing more and runs nothing.
    program.dialogs.filesAsked.clear();
    program.dialogs.informationShown.clear();
    program.click("btnMatchPO");
    // Only the batch dialog was opened; the export dialog was never asked for.
    EXPECT_EQ(program.dialogs.filesAsked.size(), 1);
    EXPECT_TRUE(program.dialogs.informationShown.isEmpty());
}

TEST(ReconcileWindow, CvsPChecksTheExportAndWritesOnlyThePurchaseMatchFile) {
    WindowDemoFolder folder;
    const QString exported = postAndExport(folder, QStringLiteral("purchases"));
    // The file has a CSV-like header but a .txt name. It is rejected with one error, and no match
    // file is written.
    const QString notCsv = folder.file("not-csv.txt");
    test::writeBytes(notCsv, "Purchase No.\r\n");
    ProgramUnderTest program(folder.dir(), QStringLiteral("FULLDEBUG"));

    // All three batches are chosen this time.
    program.dialogs.filesAnswers = {history(folder), {notCsv}};
    program.click("btnCVSP");
    EXPECT_EQ(program.dialogs.errorsShown,
              QStringList{"The MYOB export file you have selected is not in CSV format"});
    EXPECT_TRUE(QDir(folder.dir()).entryList({"*MATCH.csv"}).isEmpty());

    program.dialogs.errorsShown.clear();
    program.dialogs.filesAnswers = {history(folder), {exported}};
    program.click("btnCVSP");
    EXPECT_TRUE(program.dialogs.errorsShown.isEmpty())
        << program.dialogs.errorsShown.join('\n').toStdString();
    const QStringList written = QDir(folder.dir()).entryList({"*MATCH.csv"});
    ASSERT_EQ(written.size(), 1) << written.join(' ').toStdString();
    EXPECT_TRUE(written.first().endsWith("_POMATCH.csv"));
    // Only a purchase match file is written, and its first line is the purchase header.
    EXPECT_EQ(textLines(folder.file(written.first())).first(),
              "Co LastName,Purchase No,Purchase Date");
    EXPECT_TRUE(program.dialogs.informationShown.isEmpty());

    // "load Jou" then "Save Journals": the journal lists of the already-posted detection.
    EXPECT_FALSE(QFile::exists(folder.file("Journals.txt")));
    // Save Journals before any load writes nothing.
    program.click("btnSaveJournals"); // nothing loaded yet: nothing written
    EXPECT_FALSE(QFile::exists(folder.file("Journals.txt")));
    program.dialogs.filesAnswers = {{history(folder).first()}};
    program.click("btnJournalsLoad");
    program.click("btnSaveJournals");
    const QStringList journals = textLines(folder.file("Journals.txt"));
    ASSERT_FALSE(journals.isEmpty());
    EXPECT_TRUE(journals.first().startsWith("[ID_")) << journals.first().toStdString();
    // Journals_old.txt is written alongside and has as many lines as Journals.txt.
    EXPECT_EQ(textLines(folder.file("Journals_old.txt")).size(), journals.size());
}

// The demo batches are used unposted here. Read Batch writes a per-batch count log, and Fill Temp
// DB writes a CSV dump with one section per counted section, without the credit-terms section.
TEST(DeveloperButtons, ReadBatchAndFillTempDbDumpTheBatchesWithoutTheCreditTerms) {
    WindowDemoFolder folder;
    ProgramUnderTest program(folder.dir(), QStringLiteral("FULLDEBUG"));
    const QString batch = folder.file("pending/ACC_101.dat");

    // No answer is queued yet, so the file dialog returns nothing and no log is written and no
    // message is shown.
    program.click("btnReadBatch"); // cancelled: nothing, quietly
    EXPECT_TRUE(QDir(folder.dir()).entryList({"*.log"}, QDir::Files).isEmpty());
    program.dialogs.filesAnswers = {{batch}};
    program.click("btnReadBatch");
    const QStringList counts = textLines(folder.file("ACC_101.dat.log"));
    ASSERT_FALSE(counts.isEmpty());
    const QRegularExpression countLine(QStringLiteral("^FINANCIAL[A-Z]+ RC: [0-9]+$"));
    for (const QString& line : counts) {
        // Every log line has the form of a section name followed by its record count.
        EXPECT_TRUE(countLine.match(line).hasMatch()) << line.toStdString();
    }

    // The Fill Temp DB button lives on the structure page, so it is found there rather than
    // through the helper.
    program.window.structurePage()->findChild<QPushButton*>("btnFillTempDB")->click();
    const QStringList dump = textLines(folder.file("ACC_101.dat.csv"));
    const QStringList sections = dump.filter(QRegularExpression(QStringLiteral("^\\[")));
    // The dump has one bracketed section header per line of the count log.
    EXPECT_EQ(sections.size(), counts.size());
    EXPECT_FALSE(dump.join('\n').contains("CREDITTERMS"));
    // Dumps are also written for the two batches that were not chosen for Read Batch.
    for (const char* other : {"ACC_102.dat.csv", "ACC_103.dat.csv"}) {
        EXPECT_TRUE(QFile::exists(folder.file(other))) << other;
    }
    EXPECT_TRUE(program.dialogs.errorsShown.isEmpty())
        << program.dialogs.errorsShown.join('\n').toStdString();
    // Nothing was posted or moved.
    EXPECT_EQ(QDir(folder.file("pending")).entryList({"*.dat"}, QDir::Files).size(), 3);
}

// The structure tab lists the tables and the fields of a table, reports a field's size and type,
// and saves the field names to a file.
TEST(StructureTab, ListsTablesAndFieldsAndTellsAFieldsSizeAndType) {
    WindowDemoFolder folder;
    ProgramUnderTest program(folder.dir(), QStringLiteral("FULLDEBUG"));
    StructurePage* page = program.window.structurePage();

    // Nothing selected: the buttons that need a selection do nothing, quietly.
    for (const char* name : {"btnViewTable", "btnFieldSize", "btnClip"}) {
        // These buttons need a selected table or field; with none they show nothing and report no
        // error.
        page->findChild<QPushButton*>(name)->click();
    }
    EXPECT_TRUE(program.dialogs.informationShown.isEmpty());
    EXPECT_TRUE(program.dialogs.errorsShown.isEmpty());

    page->findChild<QPushButton*>("btnGetTables")->click();
    const QList<QListWidgetItem*> journals =
        page->tableList()->findItems("GeneralJournals", Qt::MatchExactly);
    ASSERT_EQ(journals.size(), 1);
    page->tableList()->setCurrentItem(journals.first());
    // Calling tableClicked fills the field list for the table selected above.
    page->tableClicked();
    const QList<QListWidgetItem*> date = page->fieldList()->findItems("Date", Qt::MatchExactly);
    ASSERT_EQ(date.size(), 1);
    page->fieldList()->setCurrentItem(date.first());
    page->showFieldSize();
    ASSERT_EQ(program.dialogs.informationShown.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Size: [0-9]+      Type: Date$"))
                    .match(program.dialogs.informationShown.first())
                    .hasMatch())
        << program.dialogs.informationShown.first().toStdString();
    // Showing the field size also opened the table in the grid, so the grid has columns.
    EXPECT_GT(page->grid()->model()->columnCount(), 0); // the table was opened first

    // saveFieldNames returns the path it wrote; the file holds the listed fields in list order,
    // one per line.
    const QString saved = page->saveFieldNames();
    QStringList fields;
    for (int i = 0; i < page->fieldList()->count(); ++i) {
        fields << page->fieldList()->item(i)->text();
    }
    EXPECT_EQ(textLines(saved), fields);
}

// Each value type maps to a fixed name; QTime and QByteArray have no name and give an empty
// string, while an unknown type gives "Unknown".
TEST(StructureTab, TypeNamesFollowTheFieldsValueTypeAndATimeHasNone) {
    const struct {
        QMetaType::Type type;
        const char* name;
    } cases[] = {{QMetaType::UnknownType, "Unknown"}, {QMetaType::QString, "String"},
                 {QMetaType::Short, "Smallint"},      {QMetaType::Int, "Integer"},
                 {QMetaType::Bool, "Boolean"},        {QMetaType::Double, "Float"},
                 {QMetaType::QDate, "Date"},          {QMetaType::QDateTime, "DateTime"},
                 {QMetaType::LongLong, "Largeint"},   {QMetaType::QTime, ""},
                 {QMetaType::QByteArray, ""}};
    for (const auto& c : cases) {
        // The type's own name is streamed on failure so the failing case can be identified.
        EXPECT_EQ(fieldTypeName(QMetaType(c.type)), QString::fromLatin1(c.name))
            << QMetaType(c.type).name();
    }
}
