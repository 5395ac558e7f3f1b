/*
 * Tests the stored link settings: filling fields, posting them to a table file in a folder,
 * reading them back, checking completeness, deriving the network protocol, reading older or
 * damaged files, picking a lone driver, and cancelling edits. Each test works in its own temporary
 * folder. A second LinkSettings on the same path reads only what earlier steps in that test saved.
 * A counter in the after-save callback shows which operations reopen the links and which only
 * write the file. Loads go through a RecordingUserInterface, so the tests can check that a valid
 * file or a missing file produces no messages.
 */
#include "app/LinkSettings.h"
#include "common/LinkError.h"
#include "tablefile/TableFile.h"

#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tervano;
using test::RecordingUserInterface;

namespace {

// Sets the seven fields that the completeness test clears one at a time, so any settings filled
// here pass checkSettingsComplete unless a test clears one again.
void fillComplete(LinkSettings& settings) {
    settings.setField(QStringLiteral("Cutover"), QDate(2026, 7, 1));
    settings.setField(QStringLiteral("InPath"), QStringLiteral("/data/in"));
    // InPath has no trailing separator and OutPath ends in a slash; the post test expects a
    // separator to be added to the first and the second to be left as it is.
    settings.setField(QStringLiteral("OutPath"), QStringLiteral("/data/out/"));
    settings.setField(QStringLiteral("CompanyFile"), QStringLiteral("/data/shop.myo"));
    settings.setField(QStringLiteral("MYOBApp"), QStringLiteral("/opt/myob/myob.exe"));
    settings.setField(QStringLiteral("UserName"), QStringLiteral("Administrator"));
    settings.setField(QStringLiteral("DriverName"), QStringLiteral("MYOB ODBC"));
}

} // namespace

TEST(Settings, PostNormalisesSavesAndReopensTheLinks) {
    test::TempFolder folder;
    LinkSettings settings(folder.path());
    int reopened = 0;
    // The callback runs once per save that reopens the links, so the counter shows whether post
    // triggered it.
    settings.setAfterSave([&] { ++reopened; });
    fillComplete(settings);
    settings.setField(QStringLiteral("Pwd"), QStringLiteral("secret"));
    // Posting normalises the paths, fills in defaults for fields never set, writes the file and
    // then runs the after-save callback.
    settings.post();

    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(settings.inPath(), QStringLiteral("/data/in") + QDir::separator());
    EXPECT_EQ(settings.outPath(), QStringLiteral("/data/out/"));
    // Protocol was never set, so "TCP/IP" is the default that post supplies.
    EXPECT_EQ(settings.protocol(), QStringLiteral("TCP/IP"));
    // SingleUser was never set either; post gives it a non-null value.
    EXPECT_FALSE(settings.value(QStringLiteral("SingleUser")).isNull());

    // The file holds the twelve fields in their order, and only its owner may read it.
    const MemTable stored = readTableFile(test::readBytes(settings.filePath()));
    // The names are read from the file's own field list, so the check covers the stored layout,
    // including LastRun and UseJobNo, which were never set.
    QStringList names;
    for (const auto& field : stored.fields()) {
        names << field.name;
    }
    EXPECT_EQ(names, (QStringList{"InPath", "OutPath", "CompanyFile", "MYOBApp", "UserName", "Pwd",
                                  "SingleUser", "Protocol", "LastRun", "Cutover", "UseJobNo",
                                  "DriverName"}));
    // The mask keeps only the group and other read/write bits, so the owner's own permission bits
    // do not affect the result.
    EXPECT_EQ(QFile::permissions(settings.filePath()) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              0);

    RecordingUserInterface ui;
    // A fresh instance on the same folder has only the saved file to go on, so the values below
    // prove a round trip through the disk.
    LinkSettings reloaded(folder.path());
    reloaded.load(ui);
    // Loading a valid file shows no message of any kind.
    EXPECT_TRUE(ui.all().isEmpty());
    EXPECT_EQ(reloaded.cutover(), QDate(2026, 7, 1));
    EXPECT_EQ(reloaded.pwd(), QStringLiteral("secret"));
    // The reloaded record passes the check with no message, because every required field survived
    // the save.
    EXPECT_TRUE(reloaded.checkSettingsComplete(ui));
}

// Each case starts from complete settings and blanks one required field; the single information
// message must name that field's label, in the order the check tests them.
TEST(Settings, CompletenessNamesTheFirstMissingItem) {
    const struct {
        const char* clearedField;
        const char* message;
    } cases[] = {
        {"Cutover", "Please complete Configuration Settings (Cutover Date)"},
        {"InPath", "Please complete Configuration Settings (Receive Path)"},
        {"OutPath", "Please complete Configuration Settings (Send Path)"},
        {"CompanyFile", "Please complete Configuration Settings (Company File)"},
        {"MYOBApp", "Please complete Configuration Settings (MYOB Application)"},
        {"UserName", "Please complete Configuration Settings (User Name)"},
        {"DriverName", "Please complete Configuration Settings (Driver Name)"},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        // No case posts, so nothing is written and the folder is still empty when the final block
        // loads.
        LinkSettings settings(folder.path());
        fillComplete(settings);
        settings.setField(
            QString::fromLatin1(c.clearedField),
            c.clearedField == std::string("Cutover") ? QVariant() : QVariant(QStringLiteral("  ")));
        RecordingUserInterface ui;
        EXPECT_FALSE(settings.checkSettingsComplete(ui)) << c.clearedField;
        // Comparing the whole list checks that exactly one message is shown; each case uses a new
        // ui, so earlier messages do not pile up.
        EXPECT_EQ(ui.information, QStringList{QString::fromLatin1(c.message)});
    }
    // No file at all: the first item is the cutover date, and a missing file is no error.
    RecordingUserInterface ui;
    LinkSettings empty(folder.path());
    empty.load(ui);
    EXPECT_FALSE(empty.checkSettingsComplete(ui));
    EXPECT_EQ(ui.information,
              QStringList{QStringLiteral("Please complete Configuration Settings (Cutover Date)")});
}

// SingleUser true gives NONET whatever the protocol. Otherwise NetBIOS/NetBEUI, in any letter
// case, gives NETBIOS, and any other text, including empty or unknown names, gives TCPIP.
TEST(Settings, NetworkProtocolFollowsTheAccessChoice) {
    const struct {
        bool singleUser;
        const char* protocol;
        const char* expected;
    } cases[] = {
        {true, "TCP/IP", "NONET"},
        {true, "NetBIOS/NetBEUI", "NONET"},
        {false, "NetBIOS/NetBEUI", "NETBIOS"},
        {false, "netbios/netbeui", "NETBIOS"},
        {false, "TCP/IP", "TCPIP"},
        {false, "", "TCPIP"},
        {false, "IPX", "TCPIP"},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        LinkSettings settings(folder.path());
        settings.setField(QStringLiteral("SingleUser"), c.singleUser);
        settings.setField(QStringLiteral("Protocol"), QString::fromLatin1(c.protocol));
        // The protocol text is streamed on failure so the failing case can be identified.
        EXPECT_EQ(settings.getNetworkProtocol(), QString::fromLatin1(c.expected)) << c.protocol;
    }
}

// The older file has only two fields, in a different order from the current twelve, so loading
// must match columns by name, not by position.
TEST(Settings, AnEarlierFileWithFewerFieldsLoads) {
    test::TempFolder folder;
    MemTable older({{QStringLiteral("InPath"), FieldType::String, 255},
                    {QStringLiteral("Cutover"), FieldType::Date, 4}});
    const int row = older.appendRow();
    older.setValue(row, 0, QStringLiteral("C:\\In\\"));
    older.setValue(row, 1, QDate(2025, 1, 1));
    // The file is written under the name LinkSettings reads, so load picks it up as its own.
    saveTableFile(older, folder.file(LinkSettings::kFileName));

    RecordingUserInterface ui;
    LinkSettings settings(folder.path());
    settings.load(ui);
    EXPECT_EQ(settings.inPath(), QStringLiteral("C:\\In\\"));
    EXPECT_EQ(settings.cutover(), QDate(2025, 1, 1));
    // A field missing from the file reads as empty rather than failing.
    EXPECT_TRUE(settings.driverName().isEmpty());
    // A file with missing fields produces no warning.
    EXPECT_TRUE(ui.all().isEmpty());
}

// The bytes are not a valid table file. Load reports exactly one error that carries the reader's
// stream-format text, and leaves the table with no rows.
TEST(Settings, ADamagedFileIsReportedAndLeavesTheSettingsEmpty) {
    test::TempFolder folder;
    test::writeBytes(folder.file(LinkSettings::kFileName), "Ver garbage");
    RecordingUserInterface ui;
    LinkSettings settings(folder.path());
    settings.load(ui);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors.first().contains(QStringLiteral("Invalid stream format")));
    EXPECT_TRUE(settings.table().isEmpty());
}

TEST(Settings, TheOnlyInstalledDriverIsStoredWithoutReopeningTheLinks) {
    test::TempFolder folder;
    int reopened = 0;
    {
        LinkSettings settings(folder.path());
        settings.setAfterSave([&] { ++reopened; });
        // With two drivers installed none is chosen, so no file is written.
        settings.selectOnlyDriver({QStringLiteral("A"), QStringLiteral("B")});
        EXPECT_FALSE(QFile::exists(settings.filePath())) << "two drivers: nothing is chosen";
        // A single driver is stored at once, and the settings are saved without running the
        // after-save callback.
        settings.selectOnlyDriver({QStringLiteral("MYOB ODBC")});
    }
    EXPECT_EQ(reopened, 0);
    RecordingUserInterface ui;
    LinkSettings stored(folder.path());
    stored.load(ui);
    // Storing the driver created exactly one record, with defaults for the other fields.
    ASSERT_EQ(stored.table().rowCount(), 1);
    EXPECT_EQ(stored.driverName(), QStringLiteral("MYOB ODBC"));
    EXPECT_EQ(stored.value(QStringLiteral("SingleUser")), QVariant(false));
    EXPECT_EQ(stored.protocol(), QStringLiteral("TCP/IP"));
    EXPECT_TRUE(stored.inPath().isEmpty());
    // A stored driver is never replaced.
    stored.selectOnlyDriver({QStringLiteral("Other")});
    EXPECT_EQ(stored.driverName(), QStringLiteral("MYOB ODBC"));
}

// The first post is the first reopen. Cancel throws away the later edits without saving, and
// setLastRun saves and reopens a second time.
TEST(Settings, CancelRestoresThePostedRecordAndLastRunPosts) {
    test::TempFolder folder;
    LinkSettings settings(folder.path());
    int reopened = 0;
    settings.setAfterSave([&] { ++reopened; });
    fillComplete(settings);
    settings.post();
    settings.setField(QStringLiteral("SingleUser"), true);
    settings.setField(QStringLiteral("CompanyFile"), QStringLiteral("/elsewhere.myo"));
    // Cancel restores the last posted record and returns to Browse, so the unposted SingleUser and
    // CompanyFile changes are lost.
    settings.cancel();
    EXPECT_EQ(settings.state(), LinkSettings::State::Browse);
    EXPECT_FALSE(settings.singleUser());
    EXPECT_EQ(settings.companyFile(), QStringLiteral("/data/shop.myo"));

    const QDateTime when(QDate(2026, 12, 11), QTime(18, 5));
    settings.setLastRun(when);
    // Two reopens: one from post and one from setLastRun; cancel added none.
    EXPECT_EQ(reopened, 2);
    RecordingUserInterface ui;
    LinkSettings stored(folder.path());
    stored.load(ui);
    // The timestamp was written to disk, not only kept in memory.
    EXPECT_EQ(stored.lastRun(), when);
}
