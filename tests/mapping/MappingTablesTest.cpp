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

QStringList column(const MemTable& table, const QString& field) {
    QStringList values;
    for (int row = 0; row < table.rowCount(); ++row) {
        values.append(table.text(row, field));
    }
    return values;
}

QStringList codes(const MappingTable& table) {
    return column(table.table(), MappingTable::CodeField);
}

void addAccount(MappingTable& accounts, const char* code, const char* myobCode,
                const char* job = "") {
    accounts.Insert();
    accounts.SetField(QStringLiteral("TervanoCode"), QString::fromLatin1(code));
    accounts.SetField(QStringLiteral("MYOBCode"), QString::fromLatin1(myobCode));
    accounts.SetField(QStringLiteral("MYOBJob"), QString::fromLatin1(job));
    accounts.Post();
}

void writeCostCentres(const QString& path, const QStringList& codes) {
    MemTable table(LookupTables::CostCentreFields());
    for (const QString& code : codes) {
        const int row = table.appendRow();
        table.setValue(row, QStringLiteral("CostCentreCode"), code);
        table.setValue(row, QStringLiteral("CostCentreDescription"),
                       code + QStringLiteral(" desc"));
    }
    SaveTableFile(table, path);
}

} // namespace

TEST(MappingFiles, PostedRowsAreOnDiskAndReadBackSortedByCode) {
    TempFolder folder;
    {
        CodeMapping mapping(folder.path());
        mapping.LoadLookupsAndMappings(QString());
        addAccount(mapping.accounts(), "SALES", "4-1000", "J1");
        addAccount(mapping.accounts(), "BANK", "1-1100");
        addAccount(mapping.accounts(), "bank2", "1-1200");
        addAccount(mapping.accounts(), "Bank", "1-1300");
        EXPECT_EQ(codes(mapping.accounts()),
                  QStringList({QStringLiteral("BANK"), QStringLiteral("Bank"),
                               QStringLiteral("SALES"), QStringLiteral("bank2")}));
        mapping.taxCodes().SetField(QStringLiteral("TervanoCode"), QStringLiteral("S"));
        mapping.taxCodes().SetField(QStringLiteral("MYOBCode"), QStringLiteral("GST"));
        mapping.taxCodes().Post();
        mapping.taxCodes().Insert();
        mapping.taxCodes().SetField(QStringLiteral("TervanoCode"), QStringLiteral("E"));
        mapping.taxCodes().SetField(QStringLiteral("MYOBCode"), QStringLiteral("FRE"));
        mapping.taxCodes().Post();
    }
    CodeMapping reread(folder.path());
    reread.LoadLookupsAndMappings(QString());
    EXPECT_EQ(codes(reread.accounts()),
              QStringList({QStringLiteral("BANK"), QStringLiteral("Bank"), QStringLiteral("SALES"),
                           QStringLiteral("bank2")}));
    EXPECT_EQ(column(reread.accounts().table(), QStringLiteral("MYOBCode")),
              QStringList({QStringLiteral("1-1100"), QStringLiteral("1-1300"),
                           QStringLiteral("4-1000"), QStringLiteral("1-1200")}));
    EXPECT_EQ(reread.accounts().text(2, QStringLiteral("MYOBJob")), QStringLiteral("J1"));
    // Tax codes stay in the order they were added.
    EXPECT_EQ(codes(reread.taxCodes()), QStringList({QStringLiteral("S"), QStringLiteral("E")}));
    EXPECT_FALSE(QFileInfo::exists(folder.file(CodeMapping::TermsMappingFile)));
}

TEST(MappingFiles, EditCancelAndDeleteKeepFileAndTableInStep) {
    TempFolder folder;
    CodeMapping mapping(folder.path());
    mapping.LoadLookupsAndMappings(QString());
    MappingTable& accounts = mapping.accounts();
    addAccount(accounts, "A", "1-0001");
    addAccount(accounts, "B", "1-0002");

    // An edited row moves to its sorted place and stays current.
    accounts.setCurrentRow(0);
    accounts.SetField(QStringLiteral("TervanoCode"), QStringLiteral("C"));
    accounts.Post();
    EXPECT_EQ(codes(accounts), QStringList({QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(accounts.currentRow(), 1);

    accounts.SetField(QStringLiteral("MYOBCode"), QStringLiteral("9-9999"));
    accounts.Cancel();
    accounts.Insert();
    accounts.SetField(QStringLiteral("TervanoCode"), QStringLiteral("D"));
    accounts.Cancel();
    EXPECT_EQ(codes(accounts), QStringList({QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(accounts.text(1, QStringLiteral("MYOBCode")), QStringLiteral("1-0001"));

    accounts.setCurrentRow(0);
    accounts.Delete();
    MemTable onDisk(CodeMapping::AccountMappingFields());
    LoadTableFile(onDisk, accounts.filePath());
    EXPECT_EQ(column(onDisk, QStringLiteral("TervanoCode")), QStringList({QStringLiteral("C")}));
    EXPECT_EQ(column(onDisk, QStringLiteral("MYOBCode")), QStringList({QStringLiteral("1-0001")}));
}

// FindCode answers from an index of the codes; every change to the rows must reach it.
TEST(MappingFiles, FindCodeGivesTheFirstRowIgnoringCaseAfterEveryKindOfChange) {
    TempFolder folder;
    CodeMapping mapping(folder.path());
    mapping.LoadLookupsAndMappings(QString());
    MappingTable& accounts = mapping.accounts();
    // What the first row found maps to, "-" when none is found.
    const auto mapped = [&accounts](const QString& code) {
        const int row = accounts.FindCode(code);
        return row < 0 ? QStringLiteral("-") : accounts.text(row, QStringLiteral("MYOBCode"));
    };
    addAccount(accounts, "bank", "1-1100");
    addAccount(accounts, "BANK", "1-1200"); // sorted before "bank": the first of the two
    accounts.Insert();
    accounts.SetField(QStringLiteral("TervanoCode"), QStringLiteral("\u00c4rger Stra\u00dfe"));
    accounts.SetField(QStringLiteral("MYOBCode"), QStringLiteral("1-1300"));
    accounts.Post();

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

    accounts.setCurrentRow(accounts.FindCode(QStringLiteral("BANK")));
    accounts.Delete();
    EXPECT_EQ(mapped(QStringLiteral("BANK")), QStringLiteral("1-1100"));

    accounts.setCurrentRow(accounts.FindCode(QStringLiteral("bank")));
    accounts.SetField(QStringLiteral("TervanoCode"), QStringLiteral("Cash"));
    EXPECT_EQ(mapped(QStringLiteral("bank")), QStringLiteral("-"));
    EXPECT_EQ(mapped(QStringLiteral("CASH")), QStringLiteral("1-1100"));
    accounts.Cancel();
    EXPECT_EQ(mapped(QStringLiteral("CASH")), QStringLiteral("-"));
    EXPECT_EQ(mapped(QStringLiteral("bank")), QStringLiteral("1-1100"));

    addAccount(accounts, "ABC", "1-1400"); // sorted first: every other row moves down
    EXPECT_EQ(mapped(QStringLiteral("bank")), QStringLiteral("1-1100"));
    accounts.AddRows({{{QStringLiteral("TervanoCode"), QStringLiteral("aaa")},
                       {QStringLiteral("MYOBCode"), QStringLiteral("1-1500")}}});
    EXPECT_EQ(mapped(QStringLiteral("AAA")), QStringLiteral("1-1500"));
    EXPECT_EQ(mapped(QStringLiteral("abc")), QStringLiteral("1-1400"));

    accounts.ReplaceRows({{{QStringLiteral("TervanoCode"), QStringLiteral("X")},
                           {QStringLiteral("MYOBCode"), QStringLiteral("1-1600")}}});
    EXPECT_EQ(mapped(QStringLiteral("bank")), QStringLiteral("-"));
    EXPECT_EQ(mapped(QStringLiteral("x")), QStringLiteral("1-1600"));
    accounts.Close();
    EXPECT_EQ(mapped(QStringLiteral("x")), QStringLiteral("-"));
    accounts.Open();
    EXPECT_EQ(mapped(QStringLiteral("x")), QStringLiteral("1-1600"));
}

TEST(MappingFiles, ADamagedFileIsReportedAndNeverOverwritten) {
    TempFolder folder;
    const QByteArray damaged("Ver garbage that is no table file");
    test::writeBytes(folder.file(CodeMapping::AccountMappingFile), damaged);
    CodeMapping mapping(folder.path());
    try {
        mapping.LoadLookupsAndMappings(QString());
        FAIL() << "a damaged mapping file must be reported";
    } catch (const LinkError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("accmap.cfg")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("Invalid stream format")));
    }
    EXPECT_FALSE(mapping.accounts().isOpen());
    EXPECT_THROW(mapping.accounts().Insert(), LinkError);
    EXPECT_EQ(mapping.SeedCostCentreMappings(), 0);
    EXPECT_EQ(test::readBytes(folder.file(CodeMapping::AccountMappingFile)), damaged);
    EXPECT_FALSE(mapping.resolver(true).GetMYOBAccountNumber(QStringLiteral("A")).isValid());
}

TEST(CostCentreSeeding, ListsEachExportedCostCentreOnce) {
    TempFolder folder;
    writeCostCentres(folder.file(LookupTables::CostCentreFile),
                     {QStringLiteral("SALES"), QStringLiteral("bank"), QStringLiteral("FREIGHT"),
                      QStringLiteral("FREIGHT")});
    CodeMapping mapping(folder.path());
    mapping.LoadLookupsAndMappings(QString());
    addAccount(mapping.accounts(), "BANK", "1-1100"); // differs only in letter case
    addAccount(mapping.accounts(), "OLD", "6-0000");  // no longer exported, stays

    EXPECT_EQ(mapping.SeedCostCentreMappings(), 2);
    const QStringList seeded{QStringLiteral("BANK"), QStringLiteral("FREIGHT"),
                             QStringLiteral("OLD"), QStringLiteral("SALES")};
    EXPECT_EQ(codes(mapping.accounts()), seeded);
    EXPECT_EQ(mapping.SeedCostCentreMappings(), 0);
    EXPECT_EQ(codes(mapping.accounts()), seeded);
    EXPECT_EQ(mapping.accounts().text(0, QStringLiteral("MYOBCode")), QStringLiteral("1-1100"));

    CodeMapping reread(folder.path());
    reread.LoadLookupsAndMappings(QString());
    EXPECT_EQ(codes(reread.accounts()), seeded);
}

TEST(CostCentreSeeding, DoesNothingWithoutACostCentreLookup) {
    TempFolder folder;
    CodeMapping mapping(folder.path());
    mapping.LoadLookupsAndMappings(QString());
    EXPECT_FALSE(mapping.lookups().CostCentreLookupLoaded());
    EXPECT_EQ(mapping.SeedCostCentreMappings(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder.file(CodeMapping::AccountMappingFile)));
}

TEST(LookupFiles, ANewFileIsTakenOverFromThePendingFolderOnce) {
    TempFolder link;
    TempFolder pending;
    writeCostCentres(link.file(LookupTables::CostCentreFile), {QStringLiteral("OLD")});
    writeCostCentres(pending.file(LookupTables::CostCentreFile),
                     {QStringLiteral("ZED"), QStringLiteral("ALPHA")});

    LookupTables lookups(link.path());
    lookups.LoadLookupFiles(pending.path());
    EXPECT_TRUE(lookups.CostCentreLookupLoaded());
    EXPECT_FALSE(lookups.TaxCodeLookupLoaded());
    EXPECT_FALSE(lookups.CreditTermsLookupLoaded());
    const QStringList fresh{QStringLiteral("ALPHA"), QStringLiteral("ZED")};
    EXPECT_EQ(column(lookups.costCentres(), QStringLiteral("CostCentreCode")), fresh);
    EXPECT_FALSE(QFileInfo::exists(pending.file(LookupTables::CostCentreFile)));

    // With nothing new the link folder's copy is loaded again.
    lookups.LoadLookupFiles(pending.path());
    EXPECT_TRUE(lookups.CostCentreLookupLoaded());
    EXPECT_EQ(column(lookups.costCentres(), QStringLiteral("CostCentreCode")), fresh);
}

TEST(LookupFiles, ADamagedNewFileIsReportedOnceAndTheOldCopyServes) {
    TempFolder link;
    TempFolder pending;
    writeCostCentres(link.file(LookupTables::CostCentreFile), {QStringLiteral("OLD")});
    const QByteArray oldCopy = test::readBytes(link.file(LookupTables::CostCentreFile));
    test::writeBytes(pending.file(LookupTables::CostCentreFile), QByteArray("half written"));

    LookupTables lookups(link.path());
    const QStringList problems = lookups.LoadLookupFiles(pending.path());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(pending.file(LookupTables::CostCentreFile)))
        << problems.first().toStdString();
    EXPECT_TRUE(lookups.CostCentreLookupLoaded());
    EXPECT_EQ(column(lookups.costCentres(), QStringLiteral("CostCentreCode")),
              QStringList{QStringLiteral("OLD")});
    EXPECT_EQ(test::readBytes(link.file(LookupTables::CostCentreFile)), oldCopy);
    EXPECT_TRUE(QFileInfo::exists(pending.file(LookupTables::CostCentreFile)));
    // The same damaged file is not reported again at the next opening of the links.
    EXPECT_TRUE(lookups.LoadLookupFiles(pending.path()).isEmpty());
}

TEST(LookupFiles, ANewFileCutShortAnywhereIsReportedOnceInWordsAndThePreviousCopyServes) {
    TempFolder scratch;
    writeCostCentres(scratch.file(LookupTables::CostCentreFile),
                     {QStringLiteral("NEW1"), QStringLiteral("NEW2")});
    const QByteArray whole = test::readBytes(scratch.file(LookupTables::CostCentreFile));
    // Inside the signature, the header, the first record and the last.
    for (const qsizetype cut : {qsizetype(2), qsizetype(15), qsizetype(40), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        TempFolder link;
        TempFolder pending;
        writeCostCentres(link.file(LookupTables::CostCentreFile), {QStringLiteral("OLD")});
        test::writeBytes(pending.file(LookupTables::CostCentreFile), whole.left(cut));

        LookupTables lookups(link.path());
        const QStringList problems = lookups.LoadLookupFiles(pending.path());
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems.first().contains(
            QStringLiteral("the file ends after %1 bytes, inside ").arg(cut)))
            << problems.first().toStdString();
        EXPECT_EQ(column(lookups.costCentres(), QStringLiteral("CostCentreCode")),
                  QStringList{QStringLiteral("OLD")});
        EXPECT_TRUE(QFileInfo::exists(pending.file(LookupTables::CostCentreFile)));
        EXPECT_TRUE(lookups.LoadLookupFiles(pending.path()).isEmpty()) << "reported once";
    }
}

TEST(MappingLookups, MYOBTaxCodesFollowTheEditionAndStatementsAreBuilt) {
    for (const int edition : {0, 1, 3}) {
        const LookupRequest request = lookups::MYOBTaxCodes(edition);
        EXPECT_EQ(
            lookups::LookupStatement(request),
            QStringList({QStringLiteral("Select TaxCode,TaxCodeDescription from TaxCodes ")}));
        EXPECT_EQ(request.returnField, QStringLiteral("TaxCode"));
    }
    const LookupRequest vat = lookups::MYOBTaxCodes(2);
    EXPECT_EQ(lookups::LookupStatement(vat),
              QStringList({QStringLiteral("Select VATCode,VATCodeDescription from VATCodes ")}));
    EXPECT_EQ(vat.caption, QStringLiteral("Select VAT Code"));

    LookupRequest jobs = lookups::MYOBJobs();
    jobs.orderBy = QStringLiteral("JobNumber");
    EXPECT_EQ(lookups::LookupStatement(jobs),
              QStringList({QStringLiteral("Select JobNumber,JobName from Jobs "),
                           QStringLiteral(" Order By JobNumber")}));
    EXPECT_EQ(lookups::LookupStatement(lookups::MYOBAccounts()).size(), 1);
    EXPECT_TRUE(lookups::LookupStatement(lookups::CostCentres()).isEmpty());
}
