// The Mapping tab driven through its widgets against a demo link folder: seeding, lookups over
// the ERP's lists and MYOB's tables, typing rules, marks of unmapped and refused codes, and
// CSV export and import with their preview.

#include "support/WindowTestSupport.h"

#include "app/LinkSession.h"
#include "app/MappingEditTable.h"
#include "app/PostingRun.h"
#include "app/RunModes.h"
#include "app/forms/ImportPreviewDialog.h"
#include "app/forms/LookupDialog.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/MainWindow.h"
#include "app/window/MappingPage.h"
#include "mapping/MappingLookups.h"
#include "posting/ProgressGrid.h"
#include "support/DialogAnswers.h"
#include "support/SandboxCompany.h"
#include "tablefile/TableFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tervano;
using test::RecordingDialogs;
using test::WindowDemoFolder;

namespace {

// The program shows its window on construction and keeps the Mapping page, so the helpers below
// can reach its grids, tabs and summaries.
struct ProgramUnderTest : test::WindowProgram {
    explicit ProgramUnderTest(const QString& linkFolder, const QString& argument = {})
        : WindowProgram(linkFolder, argument) {
        show();
        page = window.mappingPage();
    }

    // Passing through Process first makes Mapping a fresh entry even if it was already current.
    // Entering is what seeds cost centres, shows Accounts and applies UseJobNo.
    void enterMapping() {
        window.pageTabs()->setCurrentIndex(MainWindow::TabProcess);
        window.pageTabs()->setCurrentIndex(MainWindow::TabMapping);
    }
    // These return the session's mapping tables by reference. They are the data behind the grids,
    // and the state checks read from them.
    MappingTable& accounts() { return session.mapping().accounts(); }
    MappingTable& taxCodes() { return session.mapping().taxCodes(); }
    QTableView* grid(MappingPage::Page which) { return page->grid(which); }
    // The grid's cell of the table row with this ERP code.
    QModelIndex cell(MappingPage::Page which, const QString& code, int column) {
        // Scans the grid's model, which may be filtered, for the row whose first column is the
        // code. If there is no such row it records a failure and returns an invalid index.
        QAbstractItemModel* model = grid(which)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == code) {
                return model->index(row, column);
            }
        }
        ADD_FAILURE() << "no row " << code.toStdString();
        return {};
    }
    void clickLookupButton(MappingPage::Page which, const QModelIndex& index) {
        QTableView* view = grid(which);
        // A page just shown is laid out first: the cell's button is then within the grid.
        const auto buttonCentre = [view, index] {
            // The button's rectangle comes from the delegate and the cell's current visual rect.
            // It is worked out again on each call, because layout can still move the cell.
            return LookupButtonDelegate::buttonRect(view->visualRect(index)).center();
        };
        // qWaitFor processes events until the button centre falls inside the viewport, so the
        // click lands on the button and not somewhere off the grid.
        EXPECT_TRUE(QTest::qWaitFor(
            [view, &buttonCentre] { return view->viewport()->rect().contains(buttonCentre()); }));
        const QPoint at = buttonCentre();
        // The click is sent to the viewport at viewport coordinates, the same system visualRect
        // uses.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    QAction* action(const char* name) {
        // Unlike the main window test, a missing action here just gives nullptr and records no
        // failure.
        return window.findChild<QAction*>(QString::fromLatin1(name));
    }
    MappingPage* page = nullptr;
    // The dialog answers registered for a dialog type run when a dialog of that type is shown.
    test::DialogAnswers answers;
};

// What a lookup dialog listed, and how the test answered it.
struct LookupSeen {
    // shown counts lookup dialogs across calls, while caption, headers and firstColumn describe
    // the last one shown.
    int shown = 0;
    QString caption;
    QStringList headers;
    QStringList firstColumn;
};

// Answers the next lookups: types choice into the list (which searches its first shown
// column as the user types) and presses Enter to choose it, or Escape to close without a choice.
void answerLookups(test::DialogAnswers& answers, LookupSeen& seen, const QString& choice,
                   bool accept) {
    // seen is captured by reference, so it must stay alive for as long as these answers can run,
    // as it does in each test.
    answers.onShow<LookupDialog>([&seen, choice, accept](LookupDialog& dialog) {
        ++seen.shown;
        seen.caption = dialog.windowTitle();
        seen.headers.clear();
        seen.firstColumn.clear();
        QTableView* grid = dialog.grid();
        // firstShown is the leftmost column not hidden. It is the one whose values are recorded
        // and whose cell must match the typed choice.
        int firstShown = 0;
        while (grid->isColumnHidden(firstShown)) {
            ++firstShown;
        }
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (!grid->isColumnHidden(column)) {
                // Only visible columns add a header, in column order, so hidden key columns never
                // appear in headers.
                seen.headers.append(grid->model()->headerData(column, Qt::Horizontal).toString());
            }
        }
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            seen.firstColumn.append(grid->model()->index(row, firstShown).data().toString());
        }
        // A zero-delay timer owned by the dialog sends the keys from the event loop after the
        // dialog is shown, and not inside the show callback itself.
        QTimer::singleShot(0, &dialog, [&dialog, choice, accept, firstShown] {
            QTest::keyClicks(dialog.grid(), choice);
            // The typed text must have moved the current row to an exact match in the first shown
            // column before Return or Escape is pressed.
            EXPECT_EQ(dialog.grid()->currentIndex().siblingAtColumn(firstShown).data().toString(),
                      choice);
            QTest::keyClick(dialog.grid(), accept ? Qt::Key_Return : Qt::Key_Escape);
        });
    });
}

// Reads a mapping file from disk. A path ending in accmap.cfg uses the account fields, and any
// other path uses the tax code fields. With no code it returns the field for every row in file
// order; otherwise only rows whose TervanoCode matches.
QStringList storedColumn(const QString& path, const QString& field, const QString& code = {}) {
    MemTable stored(path.endsWith("accmap.cfg") ? CodeMapping::accountMappingFields()
                                                : CodeMapping::taxCodeMappingFields());
    loadTableFile(stored, path);
    QStringList values;
    for (int row = 0; row < stored.rowCount(); ++row) {
        if (code.isEmpty() || stored.text(row, "TervanoCode") == code) {
            values.append(stored.text(row, field));
        }
    }
    return values;
}

} // namespace

TEST(MappingPage, EnteringSeedsEveryCostCentreOnceShowsAccountsFirstAndTheJobColumnByUseJobNo) {
    WindowDemoFolder folder;
    ProgramUnderTest program(folder.dir());
    const MemTable& costCentres = program.session.mapping().lookups().costCentres();
    int missing = 0;
    for (int row = 0; row < costCentres.rowCount(); ++row) {
        // findCode gives a negative value for an absent code, and the comparison's bool adds 1 for
        // each cost centre without an account row.
        missing += program.accounts().findCode(costCentres.text(row, "CostCentreCode")) < 0;
    }
    // At least two must be missing, so the filtered grid below has two unmapped rows whose order
    // can be compared.
    ASSERT_GT(missing, 1);
    // After seeding there should be one row per cost centre that was missing, and each seeded row
    // adds to the unmapped count.
    const int rows = program.accounts().rowCount() + missing;
    const int unmapped = unmappedCount(program.accounts()) + missing;

    program.enterMapping();
    EXPECT_EQ(program.page->mappingTabs()->currentIndex(), MappingPage::PageAccounts);
    EXPECT_EQ(program.accounts().rowCount(), rows);
    for (int row = 0; row < costCentres.rowCount(); ++row) {
        EXPECT_GE(program.accounts().findCode(costCentres.text(row, "CostCentreCode")), 0);
    }
    const QStringList stored =
        storedColumn(folder.file("accmap.cfg"), QStringLiteral("TervanoCode"));
    EXPECT_EQ(stored.size(), rows);
    EXPECT_TRUE(std::is_sorted(stored.cbegin(), stored.cend()));
    // Every seeded row waits for its MYOB code.
    EXPECT_EQ(program.page->summary(MappingPage::PageAccounts)->text(),
              QStringLiteral("%1 of %2 cost centres not mapped").arg(unmapped).arg(rows));
    EXPECT_EQ(program.grid(MappingPage::PageAccounts)->model()->headerData(0, Qt::Horizontal),
              "Tervano Code");
    // The Terms page is hidden in the demo.
    EXPECT_FALSE(program.page->mappingTabs()->isTabVisible(MappingPage::PageTerms));
    // The record buttons act on the visible page.
    EXPECT_TRUE(program.action("acAdd")->isEnabled());
    EXPECT_TRUE(program.action("acDelete")->isEnabled());

    // Only unmapped: the other rows go, the order stays.
    program.page->findChild<QCheckBox*>("chkOnlyUnmappedAccounts")->setChecked(true);
    QAbstractItemModel* shown = program.grid(MappingPage::PageAccounts)->model();
    ASSERT_EQ(shown->rowCount(), unmapped);
    EXPECT_LT(shown->index(0, 0).data().toString(), shown->index(1, 0).data().toString());
    program.page->findChild<QCheckBox*>("chkOnlyUnmappedAccounts")->setChecked(false);

    // Typing searches the column; it never edits a column that takes no typing.
    QTableView* view = program.grid(MappingPage::PageAccounts);
    // The cursor starts on ASSY-VAR in the code column. Typing "SALES-W" jumps to SALES-WEB by
    // search, and the table stays in Browse, so nothing was edited.
    view->setCurrentIndex(program.cell(MappingPage::PageAccounts, "ASSY-VAR", 0));
    QTest::keyClicks(view, "SALES-W");
    EXPECT_EQ(view->currentIndex().data().toString(), "SALES-WEB");
    EXPECT_EQ(program.accounts().state(), MappingTable::State::Browse);

    // A second entry adds nothing, nor does a code that differs only in letter case; Accounts
    // is shown again.
    program.accounts().setCurrentRow(program.accounts().findCode("SALES-WEB"));
    // The code is stored as "sales-web", and the tab is moved to Tax Codes. Entering Mapping again
    // seeds no new SALES-WEB row, because matching ignores letter case, and it returns to
    // Accounts.
    program.accounts().setField("TervanoCode", "sales-web");
    program.accounts().post();
    program.page->mappingTabs()->setCurrentIndex(MappingPage::PageTaxCodes);
    program.enterMapping();
    EXPECT_EQ(program.accounts().rowCount(), rows);
    EXPECT_EQ(program.page->mappingTabs()->currentIndex(), MappingPage::PageAccounts);

    // The job column follows UseJobNo (on in the demo) each time the tab is entered.
    EXPECT_FALSE(program.grid(MappingPage::PageAccounts)->isColumnHidden(2));
    program.window.pageTabs()->setCurrentIndex(MainWindow::TabSetup);
    // UseJobNo is turned off through the settings record while Setup is shown. The next entry to
    // Mapping hides the job column.
    program.session.settings().setField("UseJobNo", false);
    program.session.settings().post();
    program.window.pageTabs()->setCurrentIndex(MainWindow::TabMapping);
    EXPECT_TRUE(program.grid(MappingPage::PageAccounts)->isColumnHidden(2));
}

TEST(MappingPage, MYOBAccountLookupListsPostableAccountsAndItsChoiceIsSavedCancelChangesNothing) {
    WindowDemoFolder folder;
    ProgramUnderTest program(folder.dir());
    program.enterMapping();
    LookupSeen seen;

    // Cancel after choosing a row leaves the row as it was.
    answerLookups(program.answers, seen, "4-2000", false);
    // Column 1 is the MYOB code cell, and its lookup button opens the account lookup.
    program.clickLookupButton(MappingPage::PageAccounts,
                              program.cell(MappingPage::PageAccounts, "SALES-WEB", 1));
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(program.accounts().text(program.accounts().findCode("SALES-WEB"), "MYOBCode"), "");
    EXPECT_EQ(program.accounts().state(), MappingTable::State::Browse);

    // The second answer presses Return on 4-2000, and the caption and headers are recorded from
    // that dialog.
    answerLookups(program.answers, seen, "4-2000", true);
    program.clickLookupButton(MappingPage::PageAccounts,
                              program.cell(MappingPage::PageAccounts, "SALES-WEB", 1));
    EXPECT_EQ(seen.caption, "Select an Account");
    EXPECT_EQ(seen.headers, (QStringList{"Account Number", "Account Name"}));
    // Detail and bank accounts only, no inactive one, ordered by number.
    EXPECT_EQ(seen.firstColumn,
              (QStringList{"1-1100", "1-1200", "1-1300", "1-1400", "2-1200", "2-1310", "2-1330",
                           "3-1000", "4-1000", "4-2000", "5-1000", "5-2000", "6-1000", "6-2000",
                           "8-1000", "9-1000"}));
    // The choice sits in the table as an edit: Save is on, Add is off, and accmap.cfg still has no
    // code until Save is triggered.
    const int row = program.accounts().findCode("SALES-WEB");
    EXPECT_EQ(program.accounts().text(row, "MYOBCode"), "4-2000");
    EXPECT_TRUE(program.action("acSave")->isEnabled());
    EXPECT_FALSE(program.action("acAdd")->isEnabled());
    EXPECT_TRUE(
        storedColumn(folder.file("accmap.cfg"), "MYOBCode", "SALES-WEB").value(0).isEmpty());
    program.action("acSave")->trigger();
    EXPECT_EQ(storedColumn(folder.file("accmap.cfg"), "MYOBCode", "SALES-WEB"),
              QStringList{"4-2000"});

    // F3 on the job cell lists MYOB's jobs.
    QTableView* view = program.grid(MappingPage::PageAccounts);
    // F3 on the job cell opens the job lookup. Cancel then drops the chosen job, leaving an empty
    // value.
    view->setCurrentIndex(program.cell(MappingPage::PageAccounts, "SALES-WEB", 2));
    answerLookups(program.answers, seen, "J200", true);
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_EQ(seen.caption, "Select a Job");
    EXPECT_EQ(program.accounts().text(row, "MYOBJob"), "J200");
    program.action("acCancel")->trigger();
    EXPECT_EQ(program.accounts().text(row, "MYOBJob"), "");

    // Without a cost centre lookup file the ERP lookup opens nothing and says why.
    QFile::remove(folder.file("costcentre.lup"));
    // With costcentre.lup gone, openLinks reloads the lookups. F3 on the ERP code column then
    // shows noLookupMessage and opens no dialog, so shown stays the same.
    program.session.openLinks();
    program.enterMapping();
    const int before = seen.shown;
    view->setCurrentIndex(program.cell(MappingPage::PageAccounts, "SALES-WEB", 0));
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_EQ(seen.shown, before);
    EXPECT_TRUE(program.dialogs.informationShown.contains(lookups::noLookupMessage()));

    // A statement MYOB cannot run shows its message and changes nothing.
    program.session.myob().connection().close();
    // With the MYOB connection closed, the account lookup stops at its query with one error and no
    // dialog. SALES-AKL keeps 4-1000, and the table stays in Browse.
    program.clickLookupButton(MappingPage::PageAccounts,
                              program.cell(MappingPage::PageAccounts, "SALES-AKL", 1));
    EXPECT_EQ(seen.shown, before);
    EXPECT_EQ(program.dialogs.errorsShown, QStringList{"MYOB is not connected"});
    EXPECT_EQ(program.accounts().text(program.accounts().findCode("SALES-AKL"), "MYOBCode"),
              "4-1000");
    EXPECT_EQ(program.accounts().state(), MappingTable::State::Browse);
}

TEST(MappingPage, TaxCodeLookupListsVATCodesOnAnEditionTwoCompanyFile) {
    WindowDemoFolder folder;
    ASSERT_TRUE(QFile::remove(folder.file("demo.myo")));
    // The sandbox tool replaces the demo company file with an edition-2 one, and the program reads
    // edition 2 from it.
    const auto made =
        test::runProgram(test::binPath("myob-sandbox"),
                         {"create", folder.file("demo.myo"), "--edition", "2", "--demo"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ProgramUnderTest program(folder.dir());
    ASSERT_EQ(program.session.myob().myobEdition(), 2);
    program.enterMapping();
    program.page->mappingTabs()->setCurrentIndex(MappingPage::PageTaxCodes);
    LookupSeen seen;
    // On this edition the tax code lookup is captioned and headed with VAT wording, and the choice
    // Z lands in S15's MYOB code.
    answerLookups(program.answers, seen, "Z", true);
    program.clickLookupButton(MappingPage::PageTaxCodes,
                              program.cell(MappingPage::PageTaxCodes, "S15", 1));
    EXPECT_EQ(seen.caption, "Select VAT Code");
    EXPECT_EQ(seen.headers, (QStringList{"VAT Code", "Description"}));
    EXPECT_TRUE(seen.firstColumn.contains("S"));
    EXPECT_EQ(program.taxCodes().text(program.taxCodes().findCode("S15"), "MYOBCode"), "Z");
    // The demo's GST codes are unknown to this file and are marked so.
    EXPECT_EQ(program.cell(MappingPage::PageTaxCodes, "E", 1).data(Qt::ToolTipRole),
              "MYOB has no VAT code FRE");
    // A cell whose MYOB code raises no problem carries no tooltip.
    EXPECT_FALSE(program.cell(MappingPage::PageTaxCodes, "N", 1).data(Qt::ToolTipRole).isValid());
}

namespace {

// Each program in a process of its own: the ODBC settings are read once per process.
void checkTyping(const char* argument) {
    {
        WindowDemoFolder folder;
        ProgramUnderTest program(folder.dir(), QString::fromLatin1(argument));
        program.enterMapping();
        // Only the exact string "FULLDEBUG" counts as full debug in this check.
        const bool fullDebug = QByteArray(argument) == "FULLDEBUG";
        for (int column = 0; column < 3; ++column) {
            const QModelIndex index = program.cell(MappingPage::PageAccounts, "DEBTORS", column);
            // The job column (2) always takes typing, and the code columns (0 and 1) take it only
            // with full debug.
            EXPECT_EQ(bool(index.flags() & Qt::ItemIsEditable), column == 2 || fullDebug) << column;
        }
        for (int column = 0; column < 2; ++column) {
            // No tax code column takes typing in either case.
            EXPECT_FALSE(program.cell(MappingPage::PageTaxCodes, "S15", column).flags() &
                         Qt::ItemIsEditable);
        }
        // A typed job goes into the row's edit, posted when the row is left.
        QAbstractItemModel* model = program.grid(MappingPage::PageAccounts)->model();
        const QModelIndex job = program.cell(MappingPage::PageAccounts, "DEBTORS", 2);
        program.grid(MappingPage::PageAccounts)->setCurrentIndex(job);
        // setData on the grid's model puts the table into Edit. Moving to another row posts the
        // edit, and qWaitFor lets that happen in the event loop before the file is read.
        ASSERT_TRUE(model->setData(job, "J100"));
        EXPECT_EQ(program.accounts().state(), MappingTable::State::Edit);
        program.grid(MappingPage::PageAccounts)
            ->setCurrentIndex(program.cell(MappingPage::PageAccounts, "CREDITORS", 0));
        EXPECT_TRUE(QTest::qWaitFor(
            [&program] { return program.accounts().state() == MappingTable::State::Browse; }));
        EXPECT_EQ(program.accounts().state(), MappingTable::State::Browse);
        // The post writes J100 for DEBTORS into accmap.cfg.
        EXPECT_EQ(storedColumn(folder.file("accmap.cfg"), "MYOBJob", "DEBTORS"),
                  QStringList{"J100"});
    }
}

} // namespace

TEST(MappingPage, AccountCodesTakeNoTypingWithoutFullDebug) {
    // An empty argument means no full debug, so only the job column is editable.
    checkTyping("");
}

TEST(MappingPage, FullDebugLetsTheAccountCodesTakeTyping) {
    checkTyping("FULLDEBUG");
}

TEST(MappingPage, MarksHeaderInactiveAndMissingAccountsWithTheirReasons) {
    WindowDemoFolder folder;
    // The existing demo file is changed by SQL before the program opens it: 5-2000 becomes a
    // header account, 6-1000 becomes inactive, and 1-1200 is deleted.
    test::SandboxCompany company(test::SandboxCompany::ExistingFile{folder.file("demo.myo")});
    company.sql("update Accounts set AccountTypeID='H' where AccountNumber='5-2000';"
                "update Accounts set IsInactive='Y' where AccountNumber='6-1000';"
                "delete from Accounts where AccountNumber='1-1200'");
    ProgramUnderTest program(folder.dir());
    program.enterMapping();
    // Marks appear only after the codes have been checked against MYOB, so the check must have run
    // before the rows are read.
    ASSERT_TRUE(program.page->codesChecked());
    const struct {
        const char* code;
        const char* reason;
    } marked[] = {
        {"PURCH-FREIGHT", "Account 5-2000 is a header account; MYOB posts only to detail accounts"},
        {"OFFICE-EXP", "Account 6-1000 is inactive in MYOB"},
        {"UNDEPOSITED", "MYOB has no account 1-1200"},
    };
    // Each row that maps to a changed account gets its reason as a tooltip and the refused colour.
    // DEBTORS gets neither, and the unmapped SALES-WEB gets the unmapped colour.
    for (const auto& row : marked) {
        const QModelIndex index = program.cell(MappingPage::PageAccounts, row.code, 1);
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), row.reason) << row.code;
        EXPECT_EQ(index.data(Qt::BackgroundRole), QVariant(MappingMarksModel::kRefusedColour));
    }
    const QModelIndex fine = program.cell(MappingPage::PageAccounts, "DEBTORS", 1);
    EXPECT_FALSE(fine.data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(fine.data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(program.cell(MappingPage::PageAccounts, "SALES-WEB", 1).data(Qt::BackgroundRole),
              QVariant(MappingMarksModel::kUnmappedColour));
    // The summary reports the three refused codes after its unmapped count.
    EXPECT_TRUE(program.page->summary(MappingPage::PageAccounts)
                    ->text()
                    .endsWith("; 3 MYOB codes that MYOB would refuse (marked red)"));
}

TEST(MappingPage, CsvRoundTripChangesNothingAndAnImportNeverWritesItsRejectedRows) {
    WindowDemoFolder folder;
    ProgramUnderTest program(folder.dir());
    program.enterMapping();
    program.page->mappingTabs()->setCurrentIndex(MappingPage::PageTaxCodes);
    const QString taxmap = folder.file("taxmap.cfg");
    // The file's bytes are kept so later steps can prove an import wrote nothing.
    const QByteArray before = test::readBytes(taxmap);

    const QString exported = folder.file("taxes.csv");
    // The export writes the header and then every row in table order, with CRLF line ends.
    program.dialogs.fileAnswers = {exported};
    QTest::mouseClick(program.page->findChild<QPushButton*>("btnExportTaxCodes"), Qt::LeftButton);
    EXPECT_EQ(test::readBytes(exported),
              "TervanoCode,MYOBCode\r\nS15,GST\r\nZ,FRE\r\nE,FRE\r\nN,N-T\r\n");

    QString counts;
    bool importEnabled = true;
    QStringList rejected;
    // Records the preview's counts, whether Import is enabled, and the rejected rows read from
    // grid columns 1 and 2. It then rejects the dialog from the event loop.
    program.answers.onShow<ImportPreviewDialog>([&](ImportPreviewDialog& dialog) {
        counts = dialog.findChild<QLabel*>("lblCounts")->text();
        importEnabled = dialog.findChild<QPushButton*>("btnImport")->isEnabled();
        rejected.clear();
        if (auto* grid = dialog.findChild<QTableView*>("gridRejected")) {
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                rejected.append(grid->model()->index(row, 1).data().toString() + ": " +
                                grid->model()->index(row, 2).data().toString());
            }
        }
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
    });
    program.dialogs.fileAnswers = {exported};
    QTest::mouseClick(program.page->findChild<QPushButton*>("btnImportTaxCodes"), Qt::LeftButton);
    // Importing the file just exported finds four unchanged rows and nothing to do, so Import is
    // disabled and the file is untouched.
    EXPECT_EQ(counts, "0 new, 0 changed, 4 unchanged, 0 rejected.");
    EXPECT_FALSE(importEnabled);
    EXPECT_EQ(test::readBytes(taxmap), before);

    // One unknown MYOB code, one code too long for its column, one ERP code twice, one good row.
    const QString mixed = folder.file("mixed.csv");
    // The header names the columns in the other order, so columns are matched by name. XYZ is
    // unknown, the 12-character code is too long, E and e count as one code listed twice, and the
    // quoted N is read as N, so it is the only change.
    test::writeBytes(mixed, "MYOBCode,TervanoCode\r\n"
                            "XYZ,S15\r\n"
                            "GST,TOOLONGCODE1\r\n"
                            "FRE,E\r\n"
                            "CAP,e\r\n"
                            "CAP,\"N\"\r\n");
    // The first pass declines the preview and the file must stay the same. The second pass clicks
    // Import.
    for (const bool confirm : {false, true}) {
        program.answers.onShow<ImportPreviewDialog>([&, confirm](ImportPreviewDialog& dialog) {
            counts = dialog.findChild<QLabel*>("lblCounts")->text();
            const ImportPreviewDialog* preview = &dialog;
            rejected.clear();
            // Here the rejected rows are read from the preview data, with each row's reasons
            // joined by "; ".
            for (const auto& row : preview->preview().rejected) {
                rejected.append(row.code + ": " + row.reasons.join("; "));
            }
            QTimer::singleShot(0, &dialog, [&dialog, confirm] {
                if (confirm) {
                    QTest::mouseClick(dialog.findChild<QPushButton*>("btnImport"), Qt::LeftButton);
                } else {
                    dialog.reject();
                }
            });
        });
        program.dialogs.fileAnswers = {mixed};
        QTest::mouseClick(program.page->findChild<QPushButton*>("btnImportTaxCodes"),
                          Qt::LeftButton);
        EXPECT_EQ(counts, "0 new, 1 changed, 0 unchanged, 4 rejected.");
        EXPECT_EQ(rejected, (QStringList{"S15: MYOB has no tax code XYZ",
                                         "TOOLONGCODE1: TervanoCode is 12 characters long; the "
                                         "column takes 10",
                                         "E: the ERP code E is listed 2 times in the file",
                                         "e: the ERP code e is listed 2 times in the file"}));
        if (!confirm) {
            EXPECT_EQ(test::readBytes(taxmap), before);
        }
    }
    // Only N changed, to CAP, and the row order stayed the same. S15 and E, whose lines were
    // rejected, keep GST and FRE.
    EXPECT_EQ(storedColumn(taxmap, "TervanoCode"), (QStringList{"S15", "Z", "E", "N"}));
    EXPECT_EQ(storedColumn(taxmap, "MYOBCode"), (QStringList{"GST", "FRE", "FRE", "CAP"}));
    // Row 3 of the table is N, so the table in memory agrees with the file.
    EXPECT_EQ(program.taxCodes().text(3, "MYOBCode"), "CAP");

    // A damaged file is refused whole.
    test::writeBytes(mixed, "TervanoCode,MYOBCode\r\nS15,\"GST\r\n");
    // An unclosed quote damages the file. It is refused as a whole, with a single error starting
    // "Nothing was imported.", and the file keeps the bytes of the last import.
    const QByteArray imported = test::readBytes(taxmap);
    program.dialogs.fileAnswers = {mixed};
    QTest::mouseClick(program.page->findChild<QPushButton*>("btnImportTaxCodes"), Qt::LeftButton);
    ASSERT_EQ(program.dialogs.errorsShown.size(), 1)
        << program.dialogs.errorsShown.join("|").toStdString()
        << program.page->summary(MappingPage::PageTaxCodes)->text().toStdString();
    EXPECT_TRUE(program.dialogs.errorsShown.first().startsWith("Nothing was imported."));
    EXPECT_EQ(test::readBytes(taxmap), imported);
}

TEST(MappingPage, ACostCentreMappedThroughTheLookupIsPostedByTheNextRun) {
    WindowDemoFolder folder;
    ProgramUnderTest program(folder.dir());
    program.enterMapping();
    LookupSeen seen;
    // SALES-WEB is mapped to 4-1000 through the lookup and saved, so the file holds the code
    // before the run starts.
    answerLookups(program.answers, seen, "4-1000", true);
    program.clickLookupButton(MappingPage::PageAccounts,
                              program.cell(MappingPage::PageAccounts, "SALES-WEB", 1));
    program.action("acSave")->trigger();
    ASSERT_EQ(storedColumn(folder.file("accmap.cfg"), "MYOBCode", "SALES-WEB"),
              QStringList{"4-1000"});

    program.window.pageTabs()->setCurrentIndex(MainWindow::TabProcess);
    // The switch to Process must have been accepted before the run is started directly.
    ASSERT_EQ(program.window.pageTabs()->currentIndex(), MainWindow::TabProcess);
    program.window.processPending();
    ASSERT_GT(program.run.grid().rowCount(), 0);
    // Every progress row has an empty error list, so the newly mapped cost centre was posted
    // without errors.
    for (const ProgressRow& row : program.run.grid().rows()) {
        EXPECT_TRUE(row.errorList.isEmpty())
            << row.module.toStdString() << ": " << row.errorList.toStdString();
    }
}

TEST(MappingPage, ALookupOnAnEmptyTaxCodePageMakesItsFirstRowAndDeletingItLeavesAnEmptyFile) {
    WindowDemoFolder folder;
    // With taxmap.cfg gone the tax code page starts empty, and Delete is disabled.
    ASSERT_TRUE(QFile::remove(folder.file("taxmap.cfg")));
    ProgramUnderTest program(folder.dir());
    program.enterMapping();
    program.page->mappingTabs()->setCurrentIndex(MappingPage::PageTaxCodes);
    ASSERT_EQ(program.taxCodes().rowCount(), 0);
    EXPECT_FALSE(program.action("acDelete")->isEnabled());

    LookupSeen seen;
    answerLookups(program.answers, seen, "S15", true);
    // F3 on the empty grid opens the tax code lookup and inserts a first row holding the choice,
    // with the table in Insert until Save.
    QTest::keyClick(program.grid(MappingPage::PageTaxCodes), Qt::Key_F3);
    EXPECT_EQ(seen.caption, "Select Tax Code");
    EXPECT_EQ(seen.headers, (QStringList{"Tax Code", "Description"}));
    ASSERT_EQ(program.taxCodes().rowCount(), 1);
    EXPECT_EQ(program.taxCodes().state(), MappingTable::State::Insert);
    program.action("acSave")->trigger();
    EXPECT_EQ(storedColumn(folder.file("taxmap.cfg"), "TervanoCode"), QStringList{"S15"});

    // The queued true answers yes to the delete question.
    program.dialogs.answer = true;
    ASSERT_TRUE(program.action("acDelete")->isEnabled());
    program.action("acDelete")->trigger();
    EXPECT_EQ(program.taxCodes().rowCount(), 0);
    // Deleting the last row leaves taxmap.cfg in place with no rows, and the grid is empty.
    EXPECT_TRUE(QFile::exists(folder.file("taxmap.cfg")));
    EXPECT_TRUE(storedColumn(folder.file("taxmap.cfg"), "TervanoCode").isEmpty());
    EXPECT_EQ(program.grid(MappingPage::PageTaxCodes)->model()->rowCount(), 0);
}

TEST(MappingPage, AChosenCodeWaitsForSaveAndEscapeUndoesItWithOrWithoutTheFilter) {
    WindowDemoFolder folder;
    ProgramUnderTest program(folder.dir());
    program.enterMapping();
    const QString file = folder.file("accmap.cfg");
    auto* onlyUnmapped = program.page->findChild<QCheckBox*>("chkOnlyUnmappedAccounts");
    QTableView* view = program.grid(MappingPage::PageAccounts);
    // The same choice and undo are run with the filter off and then on, and the file must keep its
    // bytes each time.
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "only unmapped" : "every row");
        onlyUnmapped->setChecked(filtered);
        const QByteArray before = test::readBytes(file);
        LookupSeen seen;
        answerLookups(program.answers, seen, "4-1000", true);
        program.clickLookupButton(MappingPage::PageAccounts,
                                  program.cell(MappingPage::PageAccounts, "SALES-WEB", 1));
        ASSERT_EQ(seen.shown, 1);
        // The buttons update in the event loop after the lookup closes, so the test waits for
        // Cancel before checking them.
        ASSERT_TRUE(
            QTest::qWaitFor([&program] { return program.action("acCancel")->isEnabled(); }));
        EXPECT_EQ(test::readBytes(file), before);
        EXPECT_TRUE(program.action("acSave")->isEnabled());
        ASSERT_TRUE(program.action("acCancel")->isEnabled());
        // The edited row stays in view until it is saved or undone.
        EXPECT_EQ(program.cell(MappingPage::PageAccounts, "SALES-WEB", 1).data().toString(),
                  "4-1000");

        // The lookup dialog was the active window, so the main window is activated again and the
        // grid focused, letting Escape reach the grid.
        QApplication::setActiveWindow(&program.window); // back from the lookup dialog
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Escape);
        // Escape undoes the chosen code: Cancel goes off, the file keeps its bytes, and SALES-WEB
        // is back to empty in Browse.
        EXPECT_TRUE(
            QTest::qWaitFor([&program] { return !program.action("acCancel")->isEnabled(); }));
        EXPECT_EQ(test::readBytes(file), before);
        EXPECT_EQ(program.accounts().text(program.accounts().findCode("SALES-WEB"), "MYOBCode"),
                  "");
        EXPECT_EQ(program.accounts().state(), MappingTable::State::Browse);
    }
    // An empty handler is registered for LookupDialog once this test's seen values go out of
    // scope.
    program.answers.onShow<LookupDialog>({});
}

TEST(MappingPage, TypingIntoAJobCellEditsThatRow) {
    WindowDemoFolder folder;
    ProgramUnderTest program(folder.dir());
    // UseJobNo is turned on so the job column is shown and can be typed into.
    program.session.settings().setField("UseJobNo", true);
    program.session.settings().post();
    program.enterMapping();
    QTableView* view = program.grid(MappingPage::PageAccounts);
    // The other row's job is kept to prove that the typing edits only DEBTORS.
    const QString otherJob =
        program.accounts().text(program.accounts().findCode("SALES-CHC"), "MYOBJob");
    view->setFocus();
    view->setCurrentIndex(program.cell(MappingPage::PageAccounts, "DEBTORS", 2));
    QTest::keyClicks(view, "J"); // begins the cell's edit with the key typed
    // The cell's editor is a line edit inside the viewport, already holding "J". Typing "9" and
    // pressing Return gives J9.
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "9");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on its next turn of the event loop, and the buttons follow.
    ASSERT_TRUE(QTest::qWaitFor([&program] { return program.action("acSave")->isEnabled(); }));
    // After the commit the cursor is still on DEBTORS, SALES-CHC keeps its job, and Save writes J9
    // to the file.
    EXPECT_EQ(view->currentIndex().siblingAtColumn(0).data().toString(), "DEBTORS");
    EXPECT_EQ(program.accounts().text(program.accounts().findCode("DEBTORS"), "MYOBJob"), "J9");
    EXPECT_EQ(program.accounts().text(program.accounts().findCode("SALES-CHC"), "MYOBJob"),
              otherJob);
    program.action("acSave")->trigger();
    EXPECT_EQ(storedColumn(folder.file("accmap.cfg"), "MYOBJob", "DEBTORS"), QStringList{"J9"});
}
