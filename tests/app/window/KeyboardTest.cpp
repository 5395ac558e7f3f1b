// The window by keyboard alone: Tab leaves the grids and reaches every control of a page,
// each button and tab has a mnemonic of its own that works, and the error list of a row of
// the progress grid opens with Enter or F2.

#include "support/WindowTestSupport.h"

#include "app/window/ErrorListDelegate.h"
#include "app/window/MappingPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// Every control the Tab key should reach on the page shown now.
QSet<QWidget*> reachable(QWidget& window) {
    // A widget counts when it is visible, enabled, has no focus proxy and accepts Tab focus. A
    // radio button counts only when checked. A widget with a proxy is skipped because its proxy
    // takes the focus in its place.
    QSet<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Of a group of radio buttons Tab reaches the one chosen; the arrows choose another.
        const auto* radio = qobject_cast<QRadioButton*>(widget);
        if (widget->isVisible() && widget->isEnabled() && widget->focusProxy() == nullptr &&
            (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            (radio == nullptr || radio->isChecked())) {
            controls.insert(widget);
        }
    }
    return controls;
}

// Widgets without a name are listed by class name. The list is sorted, so the set's order does not
// matter, and repeated class names keep their count in the joined text.
QString names(const QSet<QWidget*>& widgets) {
    QStringList list;
    for (const QWidget* widget : widgets) {
        list.append(widget->objectName().isEmpty()
                        ? QString::fromLatin1(widget->metaObject()->className())
                        : widget->objectName());
    }
    list.sort();
    return list.join(QLatin1Char(' '));
}

// Presses key from start until focus comes back to it; what had the focus on the way.
QSet<QWidget*> walk(QWidget* start, Qt::KeyboardModifiers modifiers) {
    // Walking starts from a set focus; the loop stops as soon as Tab brings focus back to start.
    start->setFocus(Qt::OtherFocusReason);
    QSet<QWidget*> seen;
    // The 200-press limit ends a focus cycle that never returns to start, so the test fails
    // instead of hanging.
    for (int presses = 0; presses < 200; ++presses) {
        QWidget* focused = QApplication::focusWidget();
        // If no widget has the focus, Tab cannot go on, so the walk stops.
        if (focused == nullptr) {
            break;
        }
        seen.insert(focused);
        // The key goes to the focused widget, as a real keypress would, so grids that handle Tab
        // themselves are exercised.
        QTest::keyClick(focused, Qt::Key_Tab, modifiers);
        if (QApplication::focusWidget() == start) {
            break;
        }
    }
    return seen;
}

} // namespace

TEST(Keyboard, TabAndShiftTabLeaveTheGridsAndReachEveryControlOfEachPage) {
    test::WindowDemoFolder folder;
    test::WindowProgram program(folder.dir());
    program.show();
    // Focus moves only in an active window, so the test waits for activation before walking.
    QApplication::setActiveWindow(&program.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window));
    const struct {
        int tab;
        const char* start;
    } pages[] = {{MainWindow::TabProcess, "gridProgress"},
                 {MainWindow::TabMapping, "DBViewAccounts"},
                 {MainWindow::TabSetup, "edtInPath"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.start);
        program.window.pageTabs()->setCurrentIndex(page.tab);
        auto* start = program.window.findChild<QWidget*>(QString::fromLatin1(page.start));
        ASSERT_NE(start, nullptr);
        // The expected set is computed after the tab switch, because only the widgets shown on
        // that page are visible.
        const QSet<QWidget*> expected = reachable(program.window);
        ASSERT_TRUE(expected.contains(start));
        for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
            const QSet<QWidget*> seen = walk(start, modifiers);
            // Both directions must visit exactly the reachable set, compared by their sorted
            // names.
            EXPECT_EQ(names(seen), names(expected)) << (modifiers ? "Shift+Tab" : "Tab");
        }
    }
}

TEST(Keyboard, EveryButtonAndTabHasAMnemonicOfItsOwnThatWorks) {
    test::WindowDemoFolder folder;
    test::WindowProgram program(folder.dir());
    program.show();
    QApplication::setActiveWindow(&program.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window));
    QTabWidget* tabs = program.window.pageTabs();
    for (const int tab : {MainWindow::TabProcess, MainWindow::TabMapping, MainWindow::TabSetup}) {
        tabs->setCurrentIndex(tab);
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        // Taken keys are reset for each page, so mnemonics need to be unique only among what one
        // page shows, together with the tab bars.
        QHash<QKeySequence, QString> taken;
        const auto claim = [&taken](const QString& text) {
            // QKeySequence::mnemonic gives Alt plus the letter marked with an ampersand, and an
            // empty sequence when the text marks none.
            const QKeySequence key = QKeySequence::mnemonic(text);
            EXPECT_FALSE(key.isEmpty()) << text.toStdString();
            if (!key.isEmpty()) {
                EXPECT_FALSE(taken.contains(key))
                    << text.toStdString() << " and " << taken.value(key).toStdString();
                taken.insert(key, text);
            }
        };
        for (QTabBar* bar : program.window.findChildren<QTabBar*>()) {
            // Hidden tab bars and hidden tabs are skipped; only what the user can see must have a
            // key.
            for (int i = 0; bar->isVisible() && i < bar->count(); ++i) {
                if (bar->isTabVisible(i)) {
                    claim(bar->tabText(i));
                }
            }
        }
        for (QAbstractButton* button : program.window.findChildren<QAbstractButton*>()) {
            // Empty labels, "..." browse buttons and radio buttons are not required to have a
            // mnemonic.
            if (button->isVisible() && !button->text().isEmpty() &&
                button->text() != QStringLiteral("...") && !qobject_cast<QRadioButton*>(button)) {
                claim(button->text());
            }
        }
    }

    // Each kind at work: a tab, a sub-tab, a record button, a page's button. A button's
    // mnemonic clicks it as the mouse would, after showing it pressed for a moment.
    const auto press = [&program](Qt::Key key) {
        // After the Alt key, the helper waits until no button is shown pressed, which is when the
        // delayed click has run.
        QTest::keyClick(&program.window, key, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&program] {
            const QList<QAbstractButton*> buttons = program.window.findChildren<QAbstractButton*>();
            return std::none_of(buttons.cbegin(), buttons.cend(),
                                [](const QAbstractButton* button) { return button->isDown(); });
        }));
    };
    tabs->setCurrentIndex(MainWindow::TabProcess);
    // Alt+M opens the mapping tab and Alt+X its tax-code sub-tab, both without any delay.
    QTest::keyClick(&program.window, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(tabs->currentIndex(), MainWindow::TabMapping);
    QTest::keyClick(&program.window, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(program.window.mappingPage()->mappingTabs()->currentIndex(),
              MappingPage::PageTaxCodes);
    const int rows = program.session.mapping().taxCodes().rowCount();
    const auto taxRows = [&program] { return program.session.mapping().taxCodes().rowCount(); };
    // Alt+A adds a tax-code row and Alt+E removes it again, so the row count returns to where it
    // began.
    press(Qt::Key_A);
    EXPECT_TRUE(QTest::qWaitFor([&] { return taxRows() == rows + 1; }));
    press(Qt::Key_E); // Cancel
    EXPECT_TRUE(QTest::qWaitFor([&] { return taxRows() == rows; }));
    QTest::keyClick(&program.window, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(tabs->currentIndex(), MainWindow::TabSetup);
    // On the setup tab Alt+N runs the connection test, which shows exactly one information
    // message.
    press(Qt::Key_N); // Test connection
    EXPECT_TRUE(
        QTest::qWaitFor([&program] { return program.dialogs.informationShown.size() == 1; }));
}

TEST(Keyboard, EnterOrF2OnAProgressRowOpensItsErrorList) {
    test::WindowDemoFolder folder;
    test::WindowProgram program(folder.dir());
    program.show();
    // Processing the pending batches fills the progress grid, with one row per kind of record.
    program.window.processPending();
    auto* grid = program.window.findChild<QTableView*>(QStringLiteral("gridProgress"));
    ASSERT_NE(grid, nullptr);
    int salesRow = -1;
    // If several rows are labelled "Sales Invoices", the last one is used.
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (grid->model()->index(row, 0).data().toString() == QStringLiteral("Sales Invoices")) {
            salesRow = row;
        }
    }
    ASSERT_GE(salesRow, 0);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_F2}) {
        grid->setCurrentIndex(grid->model()->index(salesRow, 0));
        // The key is sent to the grid with the sales row current, as a user would press it.
        QTest::keyClick(grid, key);
        auto* popup = program.window.findChild<ErrorListPopup*>();
        ASSERT_NE(popup, nullptr) << key;
        EXPECT_TRUE(
            popup->text().contains(QStringLiteral("Null value in parameter: AccountNumber")));
        // Deleting the popup makes sure the next key's findChild finds a new popup rather than
        // this one.
        delete popup;
    }
}
