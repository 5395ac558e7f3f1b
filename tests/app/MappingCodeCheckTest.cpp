// The Mapping tab's work without its widgets: the check of mapped codes against a company file
// behind the stand-in driver, and the mapping tables' CSV files on disk.

#include "app/MappingCodeCheck.h"
#include "app/MYOBTerms.h"
#include "app/MappingCsvFile.h"
#include "common/LinkError.h"
#include "mapping/CodeMapping.h"
#include "mapping/MappingTable.h"

#include "support/SandboxCompany.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using namespace tervano;
using tervano::test::SandboxCompany;
using tervano::test::TempFolder;

namespace {

using Kind = MappingCodeCheck::CodeKind;

} // namespace

TEST(MappingCodeCheck, MarksOnlyTheCodesMYOBWouldRefuseInTheFieldsThatHoldThem) {
    TempFolder folder;
    // An edition 0 company in a temporary folder; it stays unconnected until connect() below.
    SandboxCompany company(folder.path(), 0);
    MappingCodeCheck check;
    check.read(company.connection); // not connected yet: nothing is known, nothing marked
    EXPECT_FALSE(check.hasCatalogue());
    EXPECT_EQ(check.readProblem(), "");
    // Without a catalogue, problem() accepts every value instead of reporting codes it cannot
    // know.
    EXPECT_EQ(check.problem(Kind::Account, "MYOBCode", "9-9999", true), "");
    // With no catalogue, importCheck gives an empty function, which tests false.
    EXPECT_FALSE(check.importCheck(Kind::Account));

    company.connect();
    // Reading again on the same object replaces the empty state left by the first read.
    check.read(company.connection);
    ASSERT_TRUE(check.hasCatalogue());
    // Each case gives the kind, the field, the value, whether jobs are checked, and the expected
    // problem, where empty means accepted. J999 passes with checkJobs false and is reported with
    // it true, and TervanoCode is never checked, even when its value is unknown.
    const struct {
        Kind kind;
        const char* field;
        const char* value;
        bool checkJobs;
        const char* problem;
    } cases[] = {
        {Kind::Account, "MYOBCode", "4-1000", false, ""},
        {Kind::Account, "MYOBCode", "9-9999", false, "MYOB has no account 9-9999"},
        {Kind::TaxCode, "MYOBCode", "GST", false, ""},
        {Kind::TaxCode, "MYOBCode", "9-9999", false, "MYOB has no tax code 9-9999"},
        {Kind::Account, "MYOBJob", "J999", false, ""},
        {Kind::Account, "MYOBJob", "J999", true, "MYOB has no job J999"},
        {Kind::Account, "TervanoCode", "9-9999", true, ""},
    };
    for (const auto& c : cases) {
        // Adds the field and the value to any failure reported inside the loop.
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        EXPECT_EQ(check.problem(c.kind, c.field, c.value, c.checkJobs), c.problem);
    }
    // An import checks the jobs it brings whether or not the link posts jobs.
    const MappingImport::CodeCheck importCheck = check.importCheck(Kind::Account);
    // importCheck takes no checkJobs argument, yet it still reports the unknown job below.
    ASSERT_TRUE(importCheck);
    EXPECT_EQ(importCheck("MYOBJob", "J999"), "MYOB has no job J999");
    EXPECT_EQ(importCheck("MYOBCode", "9-9999"), "MYOB has no account 9-9999");
    // The tax-code check is a separate function from the account one, with its own wording.
    EXPECT_EQ(check.importCheck(Kind::TaxCode)("MYOBCode", "9-9999"),
              "MYOB has no tax code 9-9999");

    // A read MYOB refuses leaves nothing marked and says why.
    company.fault("statement", 0, "Refused by the test");
    // The fault is set before connecting again, so the next read's statement is the one refused.
    company.connect();
    check.read(company.connection);
    // The refused read clears the catalogue left by the earlier successful read, so problem()
    // accepts everything again.
    EXPECT_FALSE(check.hasCatalogue());
    EXPECT_TRUE(check.readProblem().startsWith("MYOB codes not checked: "));
    EXPECT_TRUE(check.readProblem().contains("Refused by the test"));
    EXPECT_EQ(check.problem(Kind::Account, "MYOBCode", "9-9999", true), "");
}

TEST(MappingCsvFile, AWrittenTableReadsBackAsAnImportThatChangesNothing) {
    TempFolder folder;
    // A table over the account mapping fields, stored in the temporary folder.
    MappingTable table(CodeMapping::accountMappingFields(), folder.file("accmap.cfg"), true);
    table.open();
    // The second row's TervanoCode holds a comma and a blank, so it reads back as one field only
    // if writing quotes it; that row also has no MYOBJob.
    table.replaceRows({{{"TervanoCode", "SALES"}, {"MYOBCode", "4-1000"}, {"MYOBJob", "J100"}},
                       {{"TervanoCode", "CASH, BANK"}, {"MYOBCode", "1-1100"}}});
    const QString path = folder.file("accounts.csv");
    mappingcsvfile::write(table, path);

    // Reads the file as an import checked against the table, without changing the table.
    const MappingImport import = mappingcsvfile::read(table, path);
    EXPECT_EQ(import.rowCount(), 2);
    // In Replace mode against the table's own rows, two unchanged rows mean every field survived
    // the round trip.
    const MappingImport::Preview preview =
        import.compute(table.table(), MappingImport::Mode::Replace, {});
    EXPECT_EQ(preview.unchanged, 2);
    EXPECT_FALSE(preview.changesSomething());

    // The try block checks the message text; EXPECT_THROW further down checks only the exception
    // type.
    try {
        mappingcsvfile::read(table, folder.file("missing.csv"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const LinkError& error) {
        EXPECT_TRUE(error.message().startsWith("Cannot open " + folder.file("missing.csv")))
            << error.message().toStdString();
    }
    // A path inside folders that do not exist cannot be written, and the write must throw instead
    // of passing silently.
    EXPECT_THROW(mappingcsvfile::write(table, folder.file("missing/folder/accounts.csv")),
                 LinkError);
}

TEST(MYOBTerms, FindsTheTermsRecordOfATermsOfPaymentOrNone) {
    TempFolder folder;
    SandboxCompany company(folder.path(), 0);
    company.connect();
    // DOM maps to terms record 3 in the sandbox company, while NONE gives a null value rather than
    // 0.
    EXPECT_EQ(myobTermsId(company.connection, "DOM").toInt(), 3);
    EXPECT_TRUE(myobTermsId(company.connection, "NONE").isNull());
    // After a fault, the lookup throws LinkError instead of returning a null value.
    company.fault("statement", 0, "Refused by the test");
    company.connect();
    EXPECT_THROW(myobTermsId(company.connection, "DOM"), LinkError);
}
