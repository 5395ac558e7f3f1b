// The connection check's plain-words answers against the stand-in driver on a demo link
// folder.

#include "app/MYOBConnectionCheck.h"
#include "myob/MYOBDrivers.h"
#include "support/DemoLinkFolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tervano;

TEST(ConnectionTest, SaysInPlainWordsWhatStopsTheConnection) {
    // The folder is put in use before the driver list is read, and the list must then hold exactly
    // this one driver name.
    test::DemoLinkFolder folder;
    folder.useInThisProcess();
    const QString driver = "MYOB ODBC Driver (stand-in)";
    const QStringList installed = listMYOBDrivers();
    ASSERT_EQ(installed, QStringList{driver});
    // The settings that should open; each failing case below copies them and changes a single
    // field.
    const MYOBConnectionSettings good{
        driver, folder.file("demo.myo"), "/opt/myob/myob.exe", "Administrator", "", "NONET"};
    const struct {
        const char* name;
        MYOBConnectionSettings settings;
        const char* expected;
    } cases[] = {
        {"no such driver",
         {"Other Driver", good.companyFile, good.myobApp, good.userName, "", "NONET"},
         "No MYOB ODBC driver named \"Other Driver\" is installed"},
        {"company file missing",
         {driver, folder.file("gone.myo"), good.myobApp, good.userName, "", "NONET"},
         "was not found"},
        {"wrong password",
         {driver, good.companyFile, good.myobApp, good.userName, "wrong", "NONET"},
         "did not accept the user name or password"},
    };
    // Messages are matched by substring, so only the stable part of each wording is fixed by the
    // test.
    for (const auto& c : cases) {
        const MYOBConnectionCheck result = checkMYOBConnection(c.settings, folder.dir(), installed);
        EXPECT_FALSE(result.opened) << c.name;
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.expected)))
            << c.name << ": " << result.message.toStdString();
    }

    // The unchanged settings must open, and the message must repeat the company file's edition,
    // which is 0 here.
    const MYOBConnectionCheck opened = checkMYOBConnection(good, folder.dir(), installed);
    EXPECT_TRUE(opened.opened) << opened.message.toStdString();
    EXPECT_EQ(opened.edition, 0);
    EXPECT_TRUE(opened.message.contains("was opened (MYOB edition 0"))
        << opened.message.toStdString();

    // Removing the link database after a successful open shows that a later check still reports it
    // missing, with the same settings.
    ASSERT_TRUE(QFile::remove(folder.file("zudavo.fdb")));
    const MYOBConnectionCheck noDatabase = checkMYOBConnection(good, folder.dir(), installed);
    EXPECT_FALSE(noDatabase.opened);
    EXPECT_TRUE(noDatabase.message.contains("accounting link database"))
        << noDatabase.message.toStdString();
}
