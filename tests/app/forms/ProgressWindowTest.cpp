// The progress window: captions, bar or "Please Wait...", Esc on a cancellable and on a
// non-cancellable progress, and nothing at all while the main window is not shown.

#include "support/WindowTestSupport.h"

#include "app/forms/ProgressWindow.h"
#include "app/forms/ProgressWindowController.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace tervano;

// The controller creates its window on the first show and keeps reusing it until hideProgress. A
// cancellable progress adds an Esc hint to the title.
TEST(ProgressWindow, EscCancelsOnlyACancellableProgress) {
    QWidget owner;
    owner.show();
    ProgressWindowController progress(&owner);

    progress.showProgress("Reading Supplier ID's...", 10, true);
    ProgressWindow* const window = progress.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Reading Supplier ID's... (ESC to Cancel)");
    // stepProgress sets the bar to the step and returns true while the work has not been
    // cancelled.
    EXPECT_TRUE(progress.stepProgress(3));
    EXPECT_EQ(window->progressBar()->value(), 3);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(window->windowTitle(), "Cancelling... please wait");
    // After Esc the title changes and the next step returns false, which tells the caller to stop.
    EXPECT_FALSE(progress.stepProgress(4));
    EXPECT_TRUE(window->isVisible()); // Esc cancels the work, not the window

    // A new non-cancellable progress shows no Esc hint, ignores Esc, and steps return true again,
    // so the earlier cancel no longer applies.
    progress.showProgress("Processing...", 10, false);
    EXPECT_EQ(window->windowTitle(), "Processing...");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(window->windowTitle(), "Processing...");
    EXPECT_TRUE(progress.stepProgress(1));
    progress.setProgressCaption("Validating : Sales Invoices", true);
    EXPECT_EQ(window->windowTitle(), "Validating : Sales Invoices");

    // A wait replaces the bar with a fixed "Please Wait..." label; the caption is not shown in
    // that label.
    progress.showWait("Loading data from batch file...");
    EXPECT_TRUE(window->waitLabel()->isVisible());
    EXPECT_FALSE(window->progressBar()->isVisible());
    EXPECT_EQ(window->waitLabel()->text(), "Please Wait...");

    EXPECT_EQ(progress.window(), window); // one window, reused by every show
    progress.hideProgress();
    // hideProgress releases the window, so the controller reports none until the next show.
    EXPECT_EQ(progress.window(), nullptr);
}

// While the owner is hidden no window is created at all, yet stepProgress still returns true, so
// the work runs uncancelled.
TEST(ProgressWindow, ShowsNothingWhileTheMainWindowIsHidden) {
    QWidget owner; // never shown, as in background mode
    ProgressWindowController progress(&owner);
    progress.showProgress("Reading Supplier ID's...", 10, true);
    progress.showWait("Checking MYOB Cards...");
    progress.setProgressCaption("Validating : Sales Invoices", true);
    EXPECT_EQ(progress.window(), nullptr);
    EXPECT_TRUE(progress.stepProgress(1));
}

TEST(ProgressWindow, ALongCaptionWidensTheWindowAboutItsCentre) {
    QWidget owner;
    owner.show();
    ProgressWindowController progress(&owner);
    progress.showProgress("Processing...", 10, false);
    ProgressWindow* const window = progress.window();
    ASSERT_NE(window, nullptr);
    const int narrow = window->width();
    // The centre is the left edge plus half the width; both checks below allow 1 pixel for the
    // rounding of the halving.
    const int centre = window->pos().x() + narrow / 2;

    const QString caption = "Loading data from batch file ACC_20261214_0001.dat...";
    progress.showWait(caption);
    QFont titleFont = window->font();
    titleFont.setBold(true);
    // The window grows past the width of the caption in a bold version of its font.
    EXPECT_GT(window->width(), QFontMetrics(titleFont).horizontalAdvance(caption));
    EXPECT_GT(window->width(), narrow);
    EXPECT_NEAR(window->pos().x() + window->width() / 2, centre, 1);

    // Returning to a short caption restores the original width, and the window is still centred
    // about the same point.
    progress.showProgress("Processing...", 10, false); // back to its width, about the same centre
    EXPECT_EQ(window->width(), narrow);
    EXPECT_NEAR(window->pos().x() + window->width() / 2, centre, 1);
}
