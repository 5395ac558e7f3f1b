// The report on the Process tab: a preview before the run, the run's report after it, and the
// viewer's PDF, driven through the window against a demo link folder.

#include "WindowTestSupport.h"

#include "app/window/ReportViewer.h"

#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace tervano;

// Follows the order the window allows: a preview before any run, then the run, then viewing the
// run's report and saving it.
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

    QTest::mouseClick(preview, Qt::LeftButton);
    ReportViewer* viewer = program.window.reportViewer();
    ASSERT_NE(viewer, nullptr);
    const QString previewText = viewer->browser()->toPlainText();
    EXPECT_TRUE(previewText.contains(QStringLiteral("Posting preview")));
    EXPECT_TRUE(previewText.contains(QStringLiteral("Null value in parameter: AccountNumber")));
    // The preview must post nothing, so the company file still has no general journals afterwards.
    EXPECT_EQ(folder.count(QStringLiteral("select count(*) from GeneralJournals")), 0);
    EXPECT_TRUE(program.dialogs.errorsShown.isEmpty())
        << program.dialogs.errorsShown.join('|').toStdString();
    EXPECT_TRUE(process->isEnabled()); // the batches still wait
    viewer->close();

    // Processing enables View Report, and the viewer then shows the saved report with its path in
    // the title.
    QTest::mouseClick(process, Qt::LeftButton);
    ASSERT_TRUE(view->isEnabled());
    QTest::mouseClick(view, Qt::LeftButton);
    viewer = program.window.reportViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->windowTitle().contains(program.run.lastReportPath()));
    const QString text = viewer->browser()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Posting report")));
    EXPECT_FALSE(text.contains(QStringLiteral("Posting preview")));
    EXPECT_TRUE(text.contains(QStringLiteral("the debits equal the credits")));

    const QString pdf = folder.file(QStringLiteral("report.pdf"));
    // The recording dialogs answer the save-file question with this path, so no real file dialog
    // opens.
    program.dialogs.fileAnswers = {pdf};
    QTest::mouseClick(viewer->findChild<QPushButton*>(QStringLiteral("btnSavePdf")),
                      Qt::LeftButton);
    // A PDF file starts with the %PDF signature.
    EXPECT_TRUE(test::readBytes(pdf).startsWith("%PDF"));
    viewer->close();
}
