// The report on the Process tab: a preview before the run, the run's report after it, and the
// viewer's PDF, driven through the window against a demo link folder.

#include "support/WindowTestSupport.h"

#include "app/ReportArchive.h"
#include "app/window/ProcessPage.h"
#include "app/window/ReportViewer.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace tervano;

TEST(ReportWindow, PreviewThenRunShowTheirReportsAndTheReportSavesAsPdf) {
    test::WindowDemoFolder folder;
    test::WindowProgram program(folder.dir());
    program.show();
    auto* preview = program.window.findChild<QPushButton*>(QStringLiteral("btnPreview"));
    auto* view = program.window.findChild<QPushButton*>(QStringLiteral("btnViewReport"));
    auto* process = program.window.findChild<QPushButton*>(QStringLiteral("btnProcess"));
    ASSERT_TRUE(preview && view && process);
    EXPECT_TRUE(preview->isVisible() && preview->isEnabled());
    EXPECT_FALSE(view->isEnabled()); // no run yet

    // A preview must post nothing: the journal count stays 0, and the viewer shows the preview
    // heading and the null AccountNumber message without raising any error dialog.
    QTest::mouseClick(preview, Qt::LeftButton);
    ReportViewer* viewer = program.window.processPage()->reportViewer();
    ASSERT_NE(viewer, nullptr);
    const QString previewText = viewer->browser()->toPlainText();
    EXPECT_TRUE(previewText.contains(QStringLiteral("Posting preview")));
    EXPECT_TRUE(previewText.contains(QStringLiteral("Null value in parameter: AccountNumber")));
    EXPECT_EQ(folder.count(QStringLiteral("select count(*) from GeneralJournals")), 0);
    EXPECT_TRUE(program.dialogs.errorsShown.isEmpty())
        << program.dialogs.errorsShown.join('|').toStdString();
    EXPECT_TRUE(process->isEnabled()); // the batches still wait
    viewer->close();

    QTest::mouseClick(process, Qt::LeftButton);
    ASSERT_TRUE(view->isEnabled());
    QTest::mouseClick(view, Qt::LeftButton);
    // The viewer is fetched from the page again after View Report rather than reusing the
    // preview's pointer.
    viewer = program.window.processPage()->reportViewer();
    ASSERT_NE(viewer, nullptr);
    // The title must name the file the run just wrote, and the text must carry the run's heading
    // and not the preview's, so a stale preview in the viewer would fail here.
    EXPECT_TRUE(viewer->windowTitle().contains(program.run.lastReportPath()));
    const QString text = viewer->browser()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Posting report")));
    EXPECT_FALSE(text.contains(QStringLiteral("Posting preview")));
    EXPECT_TRUE(text.contains(QStringLiteral("the debits equal the credits")));

    const QString pdf = folder.file(QStringLiteral("report.pdf"));
    // The stub file dialog answers with this path, and the saved bytes must begin with the PDF
    // signature.
    program.dialogs.fileAnswers = {pdf};
    QTest::mouseClick(viewer->findChild<QPushButton*>(QStringLiteral("btnSavePdf")),
                      Qt::LeftButton);
    EXPECT_TRUE(test::readBytes(pdf).startsWith("%PDF"));
    viewer->close();
}

namespace {

// The words of table cells that their layout broke across two lines, though they would fit
// a line of a page (a long path may be broken anywhere).
QStringList wordsBrokenInTables(QTextDocument& document) {
    // Example: a 12-letter word split after its 5th letter is reported, but a 40-character run of
    // non-space characters split anywhere is not.
    constexpr int kLongestWholeWord = 30;
    document.size(); // lays it out
    QStringList broken;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Only blocks inside a table that have a layout are checked, so text outside tables may
        // wrap freely.
        if (QTextCursor(block).currentTable() == nullptr || block.layout() == nullptr) {
            continue;
        }
        const QString text = block.text();
        for (int i = 1; i < block.layout()->lineCount(); ++i) {
            const int start = block.layout()->lineAt(i).textStart();
            if (start == 0 || text.at(start - 1).isSpace() || text.at(start).isSpace()) {
                continue;
            }
            // Walk left and right from the break to the nearest spaces to recover the whole word.
            // For "net total" broken as "net to|tal", start is 6, from stops at 4 and to at 9,
            // giving "total".
            qsizetype from = start;
            while (from > 0 && !text.at(from - 1).isSpace()) {
                --from;
            }
            qsizetype to = start;
            while (to < text.size() && !text.at(to).isSpace()) {
                ++to;
            }
            if (to - from <= kLongestWholeWord) {
                broken.append(text.mid(from, to - from));
            }
        }
    }
    return broken;
}

} // namespace

TEST(ReportWindow, TheReportLaysOutOnA4WithWholeWordsAndViewReportFindsTheNewestFile) {
    test::WindowDemoFolder folder;
    QString reportFile;
    {
        test::WindowProgram program(folder.dir());
        program.show();
        program.window.processPending();
        reportFile = program.run.lastReportPath();
        ASSERT_FALSE(reportFile.isEmpty());
    }
    // After a restart the report is found in the folder.
    test::WindowProgram program(folder.dir());
    program.show();
    auto* view = program.window.findChild<QPushButton*>(QStringLiteral("btnViewReport"));
    ASSERT_TRUE(view->isEnabled());
    QTest::mouseClick(view, Qt::LeftButton);
    ReportViewer* viewer = program.window.processPage()->reportViewer();
    ASSERT_NE(viewer, nullptr);
    // The title shows the path with native separators, so the stored path is converted before the
    // comparison.
    EXPECT_TRUE(viewer->windowTitle().contains(QDir::toNativeSeparators(reportFile)));
    EXPECT_TRUE(
        viewer->browser()->toPlainText().contains(QStringLiteral("Transactions by module")));

    // The A4 document is owned here, and the test needs at least one page and no whole word split
    // inside a table cell.
    const std::unique_ptr<QTextDocument> page = viewer->documentForA4();
    EXPECT_GT(page->pageCount(), 0);
    EXPECT_EQ(wordsBrokenInTables(*page), QStringList());

    // Save as PDF offers the report's own name.
    program.dialogs.fileAnswers = {folder.file(QStringLiteral("saved.pdf"))};
    QTest::mouseClick(viewer->findChild<QPushButton*>(QStringLiteral("btnSavePdf")),
                      Qt::LeftButton);
    // The stub dialogs record each save's start path. For a report named run.html the PDF save
    // should start at run.pdf.
    ASSERT_EQ(program.dialogs.saveStartsAsked.size(), 1);
    EXPECT_EQ(QFileInfo(program.dialogs.saveStartsAsked.first()).fileName(),
              QFileInfo(reportFile).completeBaseName() + QStringLiteral(".pdf"));
    EXPECT_TRUE(test::readBytes(folder.file(QStringLiteral("saved.pdf"))).startsWith("%PDF"));

    // Save as CSV gives the figures kept beside the report, under the report's own name.
    program.dialogs.fileAnswers = {folder.file(QStringLiteral("saved.csv"))};
    QTest::mouseClick(viewer->findChild<QPushButton*>(QStringLiteral("btnSaveCsv")),
                      Qt::LeftButton);
    ASSERT_EQ(program.dialogs.saveStartsAsked.size(), 2);
    EXPECT_EQ(QFileInfo(program.dialogs.saveStartsAsked.last()).fileName(),
              QFileInfo(reportFile).completeBaseName() + QStringLiteral(".csv"));
    const QByteArray saved = test::readBytes(folder.file(QStringLiteral("saved.csv")));
    EXPECT_TRUE(saved.contains("Entries posted"));
    // The saved CSV must match, byte for byte, the file that csvBeside names for this report.
    EXPECT_EQ(saved, test::readBytes(ReportArchive::csvBeside(reportFile)));
    viewer->close();

    // A report kept from before the figures were written beside it has nothing to save.
    ASSERT_TRUE(QFile::remove(ReportArchive::csvBeside(reportFile)));
    // View Report is clicked again after the CSV is removed, and the reopened viewer must disable
    // Save CSV because nothing lies beside the report.
    QTest::mouseClick(view, Qt::LeftButton);
    EXPECT_FALSE(program.window.processPage()
                     ->reportViewer()
                     ->findChild<QPushButton*>(QStringLiteral("btnSaveCsv"))
                     ->isEnabled());
    program.window.processPage()->reportViewer()->close();
}
