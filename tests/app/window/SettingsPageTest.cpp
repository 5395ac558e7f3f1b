// The settings tab refuses what would mislead later: a cutover date that is no date, folders
// that do not exist, a file that is no MYOB company file, a path longer than its field. A
// refusal says why and leaves the settings file as it was.

#include "support/WindowTestSupport.h"

#include "app/LinkSettings.h"
#include "app/window/RecordButtons.h"
#include "app/window/SettingsPage.h"
#include "common/DateText.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace tervano;

namespace {

struct SettingsProgram : test::WindowProgram {
    using WindowProgram::WindowProgram;

    QLineEdit* edit(const char* name) const {
        auto* found = window.findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void type(const char* name, const QString& text) {
        QLineEdit* field = edit(name);
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    void save() { window.findChild<QAction*>(QStringLiteral("acSave"))->trigger(); }
};

} // namespace

TEST(SettingsPage, CutoverDateTakesTheFormsTypedAndRefusesWhatIsNoDate) {
    test::WindowDemoFolder folder;
    SettingsProgram program(folder.dir());
    program.show();
    program.window.pageTabs()->setCurrentIndex(MainWindow::TabSetup);
    const QDate stored = program.session.settings().cutover();
    ASSERT_TRUE(stored.isValid());
    const QDate march5(2026, 3, 5);
    const struct {
        QString typed;
        QDate kept; // the cutover afterwards
        bool refused;
    } cases[] = {
        {DateText().render(march5), march5, false},
        {QStringLiteral("1 Mar 2026"), QDate(2026, 3, 1), false},
        {QStringLiteral("2026-04-30"), QDate(2026, 4, 30), false},
        {QStringLiteral("31 Feb 2026"), QDate(2026, 4, 30), true},
        {QStringLiteral("next week"), QDate(2026, 4, 30), true},
        {QString(), QDate(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        program.dialogs.errorsShown.clear();
        if (c.typed.isEmpty()) {
            program.edit("dteCutoverDate")->clear();
            QTest::keyClick(program.edit("dteCutoverDate"), Qt::Key_Return);
        } else {
            program.type("dteCutoverDate", c.typed);
        }
        EXPECT_EQ(program.session.settings().cutover(), c.kept);
        EXPECT_EQ(program.edit("dteCutoverDate")->text(), DateText().render(c.kept));
        ASSERT_EQ(program.dialogs.errorsShown.size(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_TRUE(program.dialogs.errorsShown.first().contains(c.typed));
            EXPECT_TRUE(program.dialogs.errorsShown.first().contains(QStringLiteral("stays ") +
                                                                     DateText().render(c.kept)));
        }
    }
}

TEST(SettingsPage, RefusalsLeaveTheSettingsFileUnchanged) {
    test::WindowDemoFolder folder;
    SettingsProgram program(folder.dir());
    program.show();
    program.window.pageTabs()->setCurrentIndex(MainWindow::TabSetup);
    const QString file = folder.file(LinkSettings::kFileName);
    const QByteArray before = test::readBytes(file);
    const QString missing = folder.file(QStringLiteral("not-yet"));
    const QString notCompany = folder.file(QStringLiteral("accmap.cfg"));

    // A missing folder that the bookkeeper does not want created.
    program.dialogs.answer = false;
    program.type("edtOutPath", missing);
    program.save();
    ASSERT_EQ(program.dialogs.questionsAsked.size(), 1);
    EXPECT_TRUE(program.dialogs.questionsAsked.first().contains(QDir::toNativeSeparators(missing)));
    EXPECT_EQ(test::readBytes(file), before);
    EXPECT_FALSE(QFileInfo::exists(missing));
    program.window.recordButtons()->cancelEdit();

    // A file that is no MYOB company file.
    program.type("edtCoFile", notCompany);
    program.save();
    ASSERT_EQ(program.dialogs.errorsShown.size(), 1);
    EXPECT_TRUE(program.dialogs.errorsShown.first().contains("the settings were not saved"));
    EXPECT_EQ(test::readBytes(file), before);
    program.window.recordButtons()->cancelEdit();

    // A folder whose path does not fit the field: refused by the picker, not cut.
    const QString deep = folder.dir() + QLatin1Char('/') + QString(300, QLatin1Char('d'));
    program.dialogs.folderAnswers = {deep};
    program.window.settingsPage()->pickInPath();
    ASSERT_EQ(program.dialogs.errorsShown.size(), 2);
    EXPECT_TRUE(program.dialogs.errorsShown.last().contains(QStringLiteral("at most 255")));
    EXPECT_EQ(program.edit("edtInPath")->text(), program.session.settings().inPath());
    EXPECT_EQ(test::readBytes(file), before);

    // The missing folder once more, created on Yes: then the settings are saved.
    program.dialogs.answer = true;
    program.type("edtOutPath", missing);
    program.save();
    EXPECT_TRUE(QFileInfo(missing).isDir());
    EXPECT_NE(test::readBytes(file), before);
    EXPECT_EQ(program.session.settings().outPath(), missing + QDir::separator());
}
