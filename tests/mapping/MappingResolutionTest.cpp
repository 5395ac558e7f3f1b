/*
 * Checks how a CodeMapping in a temporary folder turns Tervano codes into MYOB values through
 * MappingResolver, and when checkTaxCodeMapping flags the tax code table. The fixture loads empty
 * lookups and mappings, then posts account and tax code rows. Each test takes a resolver from the
 * mapping, made with or without job numbers, and compares what it returns. The expected values fix
 * the rules: account codes lose their dashes, codes match ignoring case, and text with blanks,
 * letters or too many digits gives no account.
 */
#include "mapping/CodeMapping.h"

#include "support/QtPrinters.h"
#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using namespace tervano;
using tervano::test::TempFolder;

namespace {

// Inserts one row, sets its code and MYOB code, sets the job only when one is passed, then posts
// the row into the table.
void addMapping(MappingTable& table, const char* code, const char* myobCode,
                const char* job = nullptr) {
    table.insert();
    table.setField(QStringLiteral("TervanoCode"), QString::fromLatin1(code));
    table.setField(QStringLiteral("MYOBCode"), QString::fromLatin1(myobCode));
    if (job) {
        table.setField(QStringLiteral("MYOBJob"), QString::fromLatin1(job));
    }
    table.post();
}

// Each test gets a fresh temporary folder, so the mapping files start empty before the fixture
// adds its rows.
class MappingResolution : public ::testing::Test {
protected:
    MappingResolution() : mapping_(folder_.path()) {
        mapping_.loadLookupsAndMappings(QString());
        MappingTable& accounts = mapping_.accounts();
        addMapping(accounts, "SALES", "4-1000");
        addMapping(accounts, "NODASH", "41000");
        addMapping(accounts, "MOVED", "41-000");
        // These MYOB codes must not resolve: empty, holding a letter, ending in a blank, and
        // 9999999999, which is more than an int can hold (2147483647).
        addMapping(accounts, "EMPTY", "");
        addMapping(accounts, "LETTERS", "4-10A0");
        addMapping(accounts, "BLANKAFTER", "4-1000 ");
        addMapping(accounts, "HUGE", "9-999999999");
        // Two codes that differ only in case. The case-sensitive sort puts "DUP" before "dup", so
        // a lookup that ignores case finds "DUP" first, and 1-0001 becomes 10001.
        addMapping(accounts, "dup", "1-0002");
        addMapping(accounts, "DUP", "1-0001");
        addMapping(accounts, "JOB", "5-0000", "J-17");
        addMapping(mapping_.taxCodes(), "S", "GST");
        addMapping(mapping_.taxCodes(), "E", "FRE");
    }

    // Declared before mapping_ so the folder exists when mapping_ is built from its path;
    // declaration order, not the initializer list, sets this.
    TempFolder folder_;
    CodeMapping mapping_;
};

} // namespace

TEST_F(MappingResolution, AccountNumbersAreTheDigitsWithoutDashes) {
    const MappingResolver resolver = mapping_.resolver(false);
    const struct {
        const char* code;
        QVariant account; // invalid: null parameter
    } cases[] = {
        {"SALES", 41000},      {"NODASH", 41000},       {"MOVED", 41000},
        {"sales", 41000},      {"SALES ", QVariant()},  {"UNMAPPED", QVariant()},
        {"EMPTY", QVariant()}, {"LETTERS", QVariant()}, {"BLANKAFTER", QVariant()},
        {"HUGE", QVariant()},  {"Dup", 10001}, // sorted case-sensitively, "DUP" comes first
    };
    for (const auto& c : cases) {
        const QVariant account = resolver.getMYOBAccountNumber(QString::fromLatin1(c.code));
        EXPECT_EQ(account, c.account) << c.code;
        // The type is checked only for found accounts, and it must be an int, not text or a wider
        // integer.
        if (c.account.isValid()) {
            EXPECT_EQ(account.metaType().id(), QMetaType::Int) << c.code;
        }
    }
}

// Only a resolver made with true returns a job, and the code is matched ignoring case, so "job"
// finds "JOB". Rows without a job, unmapped codes, and a resolver made with false all give an
// empty, non-null string.
TEST_F(MappingResolution, JobsOnlyWhenUsedForReporting) {
    EXPECT_EQ(mapping_.resolver(true).getMYOBJob(QStringLiteral("job")), QStringLiteral("J-17"));
    for (const bool useJobNo : {true, false}) {
        const MappingResolver resolver = mapping_.resolver(useJobNo);
        for (const char* code : {"SALES", "UNMAPPED"}) {
            const QString job = resolver.getMYOBJob(QString::fromLatin1(code));
            EXPECT_TRUE(job.isEmpty()) << code;
            EXPECT_FALSE(job.isNull()) << code; // a job is text, never a null parameter
        }
    }
    EXPECT_TRUE(mapping_.resolver(false).getMYOBJob(QStringLiteral("JOB")).isEmpty());
}

// Tax codes match the whole code ignoring case; the trailing blank in "S " finds nothing.
TEST_F(MappingResolution, TaxCodesAreFoundWholeIgnoringCase) {
    const MappingResolver resolver = mapping_.resolver(false);
    EXPECT_EQ(resolver.getMYOBTaxCode(QStringLiteral("s")), QStringLiteral("GST"));
    EXPECT_EQ(resolver.getMYOBTaxCode(QStringLiteral("E")), QStringLiteral("FRE"));
    const QString unmapped = resolver.getMYOBTaxCode(QStringLiteral("S "));
    EXPECT_TRUE(unmapped.isEmpty());
    EXPECT_FALSE(unmapped.isNull());
}

// checkTaxCodeMapping returns true while the table needs attention: when it has no rows, or when a
// row's MYOB code holds only blanks. The notice goes to information in the foreground. In the
// background it goes to the log with "Error: " in front. A complete table returns false and
// reports nothing.
TEST(TaxCodeMapping, IsCompleteOnlyWithRowsThatAllHaveAMYOBCode) {
    TempFolder folder;
    CodeMapping mapping(folder.path());
    mapping.loadLookupsAndMappings(QString());
    MappingTable& taxCodes = mapping.taxCodes();
    const QString notice = QStringLiteral("Please map Tax Codes before processing");

    test::RecordingUserInterface ui;
    EXPECT_TRUE(checkTaxCodeMapping(taxCodes, ui)); // no rows
    EXPECT_EQ(ui.information, QStringList({notice}));

    addMapping(taxCodes, "S", "GST");
    addMapping(taxCodes, "E", "  ");
    test::RecordingUserInterface background;
    background.background = true;
    EXPECT_TRUE(checkTaxCodeMapping(taxCodes, background));
    EXPECT_TRUE(background.information.isEmpty());
    EXPECT_EQ(background.backgroundEntries, QStringList({QStringLiteral("Error: ") + notice}));

    // Row 1 is "E" because tax codes keep the order they were added in; giving it a MYOB code
    // completes the table.
    taxCodes.setCurrentRow(1);
    taxCodes.setField(QStringLiteral("MYOBCode"), QStringLiteral("FRE"));
    taxCodes.post();
    test::RecordingUserInterface complete;
    EXPECT_FALSE(checkTaxCodeMapping(taxCodes, complete));
    EXPECT_TRUE(complete.all().isEmpty());
}
