/*
 * Tests the files behind the mapping and lookup tables. Posted mapping rows reach disk and are
 * read back sorted by code. Edits, cancels and deletes keep the file and the table in step, and
 * findCode's index follows every change. Other tests cover a damaged mapping file, seeding account
 * mappings from the cost centre lookup, taking lookup files over from a pending folder, and
 * reporting damaged or cut-short pending files once. The last test checks the SQL built for MYOB
 * lookups. Cost centre files are written with saveTableFile, in the same format the loader reads.
 */
#include "common/LinkError.h"
#include "mapping/CodeMapping.h"
#include "mapping/MappingLookups.h"
#include "tablefile/TableFile.h"

#include <QFileInfo>

#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using namespace tervano;
using tervano::test::TempFolder;

namespace {

// Collects one field's text from every row in row order, so a comparison checks the table's order
// as well as its contents.
QStringList column(const MemTable& table, const QString& field) {
    QStringList values;
    for (int row = 0; row < table.rowCount(); ++row) {
        values.append(table.text(row, field));
    }
    return values;
}

QStringList codes(const MappingTable& table) {
    return column(table.table(), MappingTable::kCodeField);
}

// Always sets MYOBJob, with an empty string by default, then posts the row.
void addAccount(MappingTable& accounts, const char* code, const char* myobCode,
                const char* job = "") {
    accounts.insert();
    accounts.setField(QStringLiteral("TervanoCode"), QString::fromLatin1(code));
    accounts.setField(QStringLiteral("MYOBCode"), QString::fromLatin1(myobCode));
    accounts.setField(QStringLiteral("MYOBJob"), QString::fromLatin1(job));
    accounts.post();
}

// Writes a cost centre lookup file at path, one row per code in the given order and keeping
// duplicates, with a description made from the code.
void writeCostCentres(const QString& path, const QStringList& codes) {
    MemTable table(LookupTables::costCentreFields());
    for (const QString& code : codes) {
        const int row = table.appendRow();
        table.setValue(row, QStringLiteral("CostCentreCode"), code);
        table.setValue(row, QStringLiteral("CostCentreDescription"),
                       code + QStringLiteral(" desc"));
    }
    saveTableFile(table, path);
}

} // namespace

// Codes sort case-sensitively, so capitals come first: BANK, Bank, SALES, bank2. The inner block
// destroys the first CodeMapping before a second one loads the same folder, so the reread sees
// only what is in the files.
TEST(MappingFiles, PostedRowsAreOnDiskAndReadBackSortedByCode) {
    TempFolder folder;
    {
        CodeMapping mapping(folder.path());
        mapping.loadLookupsAndMappings(QString());
        addAccount(mapping.accounts(), "SALES", "4-1000", "J1");
        addAccount(mapping.accounts(), "BANK", "1-1100");
        addAccount(mapping.accounts(), "bank2", "1-1200");
        addAccount(mapping.accounts(), "Bank", "1-1300");
        EXPECT_EQ(codes(mapping.accounts()),
                  QStringList({QStringLiteral("BANK"), QStringLiteral("Bank"),
                               QStringLiteral("SALES"), QStringLiteral("bank2")}));
        // The tax code table already has a current row to edit after loading, so its first row is
        // filled without insert().
        mapping.taxCodes().setField(QStringLiteral("TervanoCode"), QStringLiteral("S"));
        mapping.taxCodes().setField(QStringLiteral("MYOBCode"), QStringLiteral("GST"));
        mapping.taxCodes().post();
        mapping.taxCodes().insert();
        mapping.taxCodes().setField(QStringLiteral("TervanoCode"), QStringLiteral("E"));
        mapping.taxCodes().setField(QStringLiteral("MYOBCode"), QStringLiteral("FRE"));
        mapping.taxCodes().post();
    }
    CodeMapping reread(folder.path());
    reread.loadLookupsAndMappings(QString());
    EXPECT_EQ(codes(reread.accounts()),
              QStringList({QStringLiteral("BANK"), QStringLiteral("Bank"), QStringLiteral("SALES"),
                           QStringLiteral("bank2")}));
    EXPECT_EQ(column(reread.accounts().table(), QStringLiteral("MYOBCode")),
              QStringList({QStringLiteral("1-1100"), QStringLiteral("1-1300"),
                           QStringLiteral("4-1000"), QStringLiteral("1-1200")}));
    // Row 2 is SALES in sorted order, so its job J1 survived the round trip.
    EXPECT_EQ(reread.accounts().text(2, QStringLiteral("MYOBJob")), QStringLiteral("J1"));
    // Tax codes stay in the order they were added.
    EXPECT_EQ(codes(reread.taxCodes()), QStringList({QStringLiteral("S"), QStringLiteral("E")}));
    // No terms mapping was edited, so no terms mapping file was written.
    EXPECT_FALSE(QFileInfo::exists(folder.file(CodeMapping::kTermsMappingFile)));
}

TEST(MappingFiles, EditCancelAndDeleteKeepFileAndTableInStep) {
    TempFolder folder;
    CodeMapping mapping(folder.path());
    mapping.loadLookupsAndMappings(QString());
    MappingTable& accounts = mapping.accounts();
    addAccount(accounts, "A", "1-0001");
    addAccount(accounts, "B", "1-0002");

    // An edited row moves to its sorted place and stays current.
    accounts.setCurrentRow(0);
    accounts.setField(QStringLiteral("TervanoCode"), QStringLiteral("C"));
    accounts.post();
    EXPECT_EQ(codes(accounts), QStringList({QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(accounts.currentRow(), 1);

    // An unposted edit that is cancelled keeps the stored value, and an inserted row that is
    // cancelled never joins the table.
    accounts.setField(QStringLiteral("MYOBCode"), QStringLiteral("9-9999"));
    accounts.cancel();
    accounts.insert();
    accounts.setField(QStringLiteral("TervanoCode"), QStringLiteral("D"));
    accounts.cancel();
    EXPECT_EQ(codes(accounts), QStringList({QStringLiteral("B"), QStringLiteral("C")}));
    // Row 1 is C, which kept A's MYOB code 1-0001 through the rename.
    EXPECT_EQ(accounts.text(1, QStringLiteral("MYOBCode")), QStringLiteral("1-0001"));

    // Removing B updates the file at once: a separate MemTable loaded from the same path holds
    // only C.
    accounts.setCurrentRow(0);
    accounts.removeCurrentRow();
    MemTable onDisk(CodeMapping::accountMappingFields());
    loadTableFile(onDisk, accounts.filePath());
    EXPECT_EQ(column(onDisk, QStringLiteral("TervanoCode")), QStringList({QStringLiteral("C")}));
    EXPECT_EQ(column(onDisk, QStringLiteral("MYOBCode")), QStringList({QStringLiteral("1-0001")}));
}

// FindCode answers from an index of the codes; every change to the rows must reach it.
TEST(MappingFiles, FindCodeGivesTheFirstRowIgnoringCaseAfterEveryKindOfChange) {
    TempFolder folder;
    CodeMapping mapping(folder.path());
    mapping.loadLookupsAndMappings(QString());
    MappingTable& accounts = mapping.accounts();
    // What the first row found maps to, "-" when none is found.
    const auto mapped = [&accounts](const QString& code) {
        const int row = accounts.findCode(code);
        return row < 0 ? QStringLiteral("-") : accounts.text(row, QStringLiteral("MYOBCode"));
    };
    addAccount(accounts, "bank", "1-1100");
    addAccount(accounts, "BANK", "1-1200"); // sorted before "bank": the first of the two
    accounts.insert();
    // A code with non-ASCII letters shows that the case-insensitive match is not limited to ASCII.
    accounts.setField(QStringLiteral("TervanoCode"), QStringLiteral("\u00c4rger Stra\u00dfe"));
    accounts.setField(QStringLiteral("MYOBCode"), QStringLiteral("1-1300"));
    accounts.post();

    const struct {
        const char16_t* code;
        const char* myobCode;
    } found[] = {
        {u"Bank", "1-1200"},
        {u"bank", "1-1200"},
        {u"\u00e4RGER STRA\u00dfE", "1-1300"},
        {u"\u00c4rger Strasse", "-"}, // letter case is ignored one letter at a time
        {u"bank ", "-"},
        {u"", "-"},
    };
    for (const auto& expected : found) {
        const QString code = QString::fromUtf16(expected.code);
        EXPECT_EQ(mapped(code), QString::fromLatin1(expected.myobCode)) << code.toStdString();
    }

    // Deleting the first match must leave the index, so BANK now finds the other row, "bank".
    accounts.setCurrentRow(accounts.findCode(QStringLiteral("BANK")));
    accounts.removeCurrentRow();
    EXPECT_EQ(mapped(QStringLiteral("BANK")), QStringLiteral("1-1100"));

    // An unposted change to the code already changes what findCode sees, and cancel puts the old
    // code back.
    accounts.setCurrentRow(accounts.findCode(QStringLiteral("bank")));
    accounts.setField(QStringLiteral("TervanoCode"), QStringLiteral("Cash"));
    EXPECT_EQ(mapped(QStringLiteral("bank")), QStringLiteral("-"));
    EXPECT_EQ(mapped(QStringLiteral("CASH")), QStringLiteral("1-1100"));
    accounts.cancel();
    EXPECT_EQ(mapped(QStringLiteral("CASH")), QStringLiteral("-"));
    EXPECT_EQ(mapped(QStringLiteral("bank")), QStringLiteral("1-1100"));

    addAccount(accounts, "ABC", "1-1400"); // sorted first: every other row moves down
    // The insert shifted every other row down, yet "bank" still maps to its own row.
    EXPECT_EQ(mapped(QStringLiteral("bank")), QStringLiteral("1-1100"));
    // addRows adds rows given as field and value pairs, and the index must pick them up just like
    // posted rows.
    accounts.addRows({{{QStringLiteral("TervanoCode"), QStringLiteral("aaa")},
                       {QStringLiteral("MYOBCode"), QStringLiteral("1-1500")}}});
    EXPECT_EQ(mapped(QStringLiteral("AAA")), QStringLiteral("1-1500"));
    EXPECT_EQ(mapped(QStringLiteral("abc")), QStringLiteral("1-1400"));

    // replaceRows drops every earlier row, so the old codes are gone from the index.
    accounts.replaceRows({{{QStringLiteral("TervanoCode"), QStringLiteral("X")},
                           {QStringLiteral("MYOBCode"), QStringLiteral("1-1600")}}});
    EXPECT_EQ(mapped(QStringLiteral("bank")), QStringLiteral("-"));
    EXPECT_EQ(mapped(QStringLiteral("x")), QStringLiteral("1-1600"));
    // A closed table finds nothing. Opening it again loads the file, so finding "x" shows that
    // replaceRows also reached disk.
    accounts.close();
    EXPECT_EQ(mapped(QStringLiteral("x")), QStringLiteral("-"));
    accounts.open();
    EXPECT_EQ(mapped(QStringLiteral("x")), QStringLiteral("1-1600"));
}

// A mapping file that cannot be parsed makes loading throw a LinkError that names the file and the
// stream error. The accounts table then stays closed, so insert throws, seeding adds nothing and
// the resolver finds no account. The damaged bytes are left exactly as they were.
TEST(MappingFiles, ADamagedFileIsReportedAndNeverOverwritten) {
    TempFolder folder;
    const QByteArray damaged("Ver garbage that is no table file");
    test::writeBytes(folder.file(CodeMapping::kAccountMappingFile), damaged);
    CodeMapping mapping(folder.path());
    try {
        mapping.loadLookupsAndMappings(QString());
        FAIL() << "a damaged mapping file must be reported";
    } catch (const LinkError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("accmap.cfg")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("Invalid stream format")));
    }
    EXPECT_FALSE(mapping.accounts().isOpen());
    EXPECT_THROW(mapping.accounts().insert(), LinkError);
    EXPECT_EQ(mapping.seedCostCentreMappings(), 0);
    EXPECT_EQ(test::readBytes(folder.file(CodeMapping::kAccountMappingFile)), damaged);
    EXPECT_FALSE(mapping.resolver(true).getMYOBAccountNumber(QStringLiteral("A")).isValid());
}

// Seeding adds one account mapping for each cost centre code that is not already mapped, ignoring
// case. Of SALES, bank, FREIGHT and FREIGHT, only SALES and FREIGHT are new, so it returns 2. OLD
// stays, and BANK keeps 1-1100. A second run adds 0, and the reread shows the new rows are already
// saved.
TEST(CostCentreSeeding, ListsEachExportedCostCentreOnce) {
    TempFolder folder;
    writeCostCentres(folder.file(LookupTables::kCostCentreFile),
                     {QStringLiteral("SALES"), QStringLiteral("bank"), QStringLiteral("FREIGHT"),
                      QStringLiteral("FREIGHT")});
    CodeMapping mapping(folder.path());
    mapping.loadLookupsAndMappings(QString());
    addAccount(mapping.accounts(), "BANK", "1-1100"); // differs only in letter case
    addAccount(mapping.accounts(), "OLD", "6-0000");  // no longer exported, stays

    EXPECT_EQ(mapping.seedCostCentreMappings(), 2);
    const QStringList seeded{QStringLiteral("BANK"), QStringLiteral("FREIGHT"),
                             QStringLiteral("OLD"), QStringLiteral("SALES")};
    EXPECT_EQ(codes(mapping.accounts()), seeded);
    EXPECT_EQ(mapping.seedCostCentreMappings(), 0);
    EXPECT_EQ(codes(mapping.accounts()), seeded);
    EXPECT_EQ(mapping.accounts().text(0, QStringLiteral("MYOBCode")), QStringLiteral("1-1100"));

    CodeMapping reread(folder.path());
    reread.loadLookupsAndMappings(QString());
    EXPECT_EQ(codes(reread.accounts()), seeded);
}

// Without a cost centre file the lookup stays unloaded, seeding returns 0, and no account mapping
// file is created.
TEST(CostCentreSeeding, DoesNothingWithoutACostCentreLookup) {
    TempFolder folder;
    CodeMapping mapping(folder.path());
    mapping.loadLookupsAndMappings(QString());
    EXPECT_FALSE(mapping.lookups().costCentreLookupLoaded());
    EXPECT_EQ(mapping.seedCostCentreMappings(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder.file(CodeMapping::kAccountMappingFile)));
}

// A pending lookup file is loaded instead of the link folder's copy and removed from pending, and
// its rows come out sorted by code: ZED, ALPHA becomes ALPHA, ZED. The second load with nothing
// pending still gives the fresh rows, so the link folder's copy was replaced. Only the cost centre
// file exists, so the other two lookups are not loaded.
TEST(LookupFiles, ANewFileIsTakenOverFromThePendingFolderOnce) {
    TempFolder link;
    TempFolder pending;
    writeCostCentres(link.file(LookupTables::kCostCentreFile), {QStringLiteral("OLD")});
    writeCostCentres(pending.file(LookupTables::kCostCentreFile),
                     {QStringLiteral("ZED"), QStringLiteral("ALPHA")});

    LookupTables lookups(link.path());
    lookups.loadLookupFiles(pending.path());
    EXPECT_TRUE(lookups.costCentreLookupLoaded());
    EXPECT_FALSE(lookups.taxCodeLookupLoaded());
    EXPECT_FALSE(lookups.creditTermsLookupLoaded());
    const QStringList fresh{QStringLiteral("ALPHA"), QStringLiteral("ZED")};
    EXPECT_EQ(column(lookups.costCentres(), QStringLiteral("CostCentreCode")), fresh);
    EXPECT_FALSE(QFileInfo::exists(pending.file(LookupTables::kCostCentreFile)));

    // With nothing new the link folder's copy is loaded again.
    lookups.loadLookupFiles(pending.path());
    EXPECT_TRUE(lookups.costCentreLookupLoaded());
    EXPECT_EQ(column(lookups.costCentres(), QStringLiteral("CostCentreCode")), fresh);
}

// A pending file that cannot be read gives one problem that names its path. The link folder's old
// copy is loaded and left byte for byte unchanged, and the damaged file stays in pending.
TEST(LookupFiles, ADamagedNewFileIsReportedOnceAndTheOldCopyServes) {
    TempFolder link;
    TempFolder pending;
    writeCostCentres(link.file(LookupTables::kCostCentreFile), {QStringLiteral("OLD")});
    const QByteArray oldCopy = test::readBytes(link.file(LookupTables::kCostCentreFile));
    test::writeBytes(pending.file(LookupTables::kCostCentreFile), QByteArray("half written"));

    LookupTables lookups(link.path());
    const QStringList problems = lookups.loadLookupFiles(pending.path());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(pending.file(LookupTables::kCostCentreFile)))
        << problems.first().toStdString();
    EXPECT_TRUE(lookups.costCentreLookupLoaded());
    EXPECT_EQ(column(lookups.costCentres(), QStringLiteral("CostCentreCode")),
              QStringList{QStringLiteral("OLD")});
    EXPECT_EQ(test::readBytes(link.file(LookupTables::kCostCentreFile)), oldCopy);
    EXPECT_TRUE(QFileInfo::exists(pending.file(LookupTables::kCostCentreFile)));
    // The same damaged file is not reported again at the next opening of the links.
    EXPECT_TRUE(lookups.loadLookupFiles(pending.path()).isEmpty());
}

TEST(LookupFiles, ANewFileCutShortAnywhereIsReportedOnceInWordsAndThePreviousCopyServes) {
    TempFolder scratch;
    writeCostCentres(scratch.file(LookupTables::kCostCentreFile),
                     {QStringLiteral("NEW1"), QStringLiteral("NEW2")});
    const QByteArray whole = test::readBytes(scratch.file(LookupTables::kCostCentreFile));
    // Inside the signature, the header, the first record and the last.
    for (const qsizetype cut : {qsizetype(2), qsizetype(15), qsizetype(40), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        TempFolder link;
        TempFolder pending;
        writeCostCentres(link.file(LookupTables::kCostCentreFile), {QStringLiteral("OLD")});
        test::writeBytes(pending.file(LookupTables::kCostCentreFile), whole.left(cut));

        LookupTables lookups(link.path());
        const QStringList problems = lookups.loadLookupFiles(pending.path());
        ASSERT_EQ(problems.size(), 1);
        // The message gives the length where the file ends; for cut 40 it reads "the file ends
        // after 40 bytes, inside " followed by the part being read.
        EXPECT_TRUE(problems.first().contains(
            QStringLiteral("the file ends after %1 bytes, inside ").arg(cut)))
            << problems.first().toStdString();
        EXPECT_EQ(column(lookups.costCentres(), QStringLiteral("CostCentreCode")),
                  QStringList{QStringLiteral("OLD")});
        EXPECT_TRUE(QFileInfo::exists(pending.file(LookupTables::kCostCentreFile)));
        EXPECT_TRUE(lookups.loadLookupFiles(pending.path()).isEmpty()) << "reported once";
    }
}

// Edition 2 switches the tax code lookup to the VAT tables and its caption, while editions 0, 1
// and 3 use TaxCodes. lookupStatement returns the select as one piece and adds orderBy as a
// separate " Order By" piece. For the cost centre request it returns an empty list.
TEST(MappingLookups, MYOBTaxCodesFollowTheEditionAndStatementsAreBuilt) {
    for (const int edition : {0, 1, 3}) {
        const LookupRequest request = lookups::myobTaxCodes(edition);
        EXPECT_EQ(
            lookups::lookupStatement(request),
            QStringList({QStringLiteral("Select TaxCode,TaxCodeDescription from TaxCodes ")}));
        EXPECT_EQ(request.returnField, QStringLiteral("TaxCode"));
    }
    const LookupRequest vat = lookups::myobTaxCodes(2);
    EXPECT_EQ(lookups::lookupStatement(vat),
              QStringList({QStringLiteral("Select VATCode,VATCodeDescription from VATCodes ")}));
    EXPECT_EQ(vat.caption, QStringLiteral("Select VAT Code"));

    LookupRequest jobs = lookups::myobJobs();
    jobs.orderBy = QStringLiteral("JobNumber");
    EXPECT_EQ(lookups::lookupStatement(jobs),
              QStringList({QStringLiteral("Select JobNumber,JobName from Jobs "),
                           QStringLiteral(" Order By JobNumber")}));
    EXPECT_EQ(lookups::lookupStatement(lookups::myobAccounts()).size(), 1);
    EXPECT_TRUE(lookups::lookupStatement(lookups::costCentres()).isEmpty());
}
