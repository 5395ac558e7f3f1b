// The CSV form of the mapping tables, the import preview worked out before anything changes,
// and the check of mapped codes against a company file's tables.

#include "common/LinkError.h"
#include "mapping/CodeMapping.h"
#include "mapping/MYOBCodeCatalogue.h"
#include "mapping/MappingCsv.h"
#include "mapping/MappingImport.h"
#include "tablefile/TableFile.h"

#include "support/SandboxCompany.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using namespace tervano;
using tervano::test::SandboxCompany;
using tervano::test::TempFolder;

namespace {

// Values are set in field order: TervanoCode, MYOBCode, MYOBJob, as the written header shows. A
// row given fewer values leaves its later fields unset.
MemTable accounts(const QList<QStringList>& rows) {
    MemTable table(CodeMapping::accountMappingFields());
    for (const QStringList& values : rows) {
        const int row = table.appendRow();
        for (int field = 0; field < values.size(); ++field) {
            table.setValue(row, field, values.at(field));
        }
    }
    return table;
}

// Every field of every row is read as text, so unset fields compare as empty strings.
QList<QStringList> rowsOf(const MemTable& table) {
    QList<QStringList> rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList values;
        for (int field = 0; field < table.fieldCount(); ++field) {
            values.append(table.value(row, field).toString());
        }
        rows.append(values);
    }
    return rows;
}

// Preview rows arrive as maps keyed by field name. A field a map lacks reads as an empty string.
QList<QStringList> rowsOf(const QList<QVariantMap>& maps) {
    QList<QStringList> rows;
    for (const QVariantMap& map : maps) {
        rows.append({map.value("TervanoCode").toString(), map.value("MYOBCode").toString(),
                     map.value("MYOBJob").toString()});
    }
    return rows;
}

// MYOB as the demo company file has it, for the preview's code check.
MYOBCodeCatalogue demoCatalogue() {
    // Besides the plain accounts 4-1000 and 1-1300, 4-0000 is set so that the preview refuses it
    // as a header account. 9-9999 is left out, so it is unknown.
    MYOBCodeCatalogue catalogue;
    catalogue.addAccount("4-1000", false, false);
    catalogue.addAccount("1-1300", false, false);
    catalogue.addAccount("4-0000", true, false);
    catalogue.addAccount("1-1900", false, true);
    catalogue.addJob("J100", false, false);
    return catalogue;
}

// The catalogue is copied into the lambda, so the check outlives the caller's catalogue. Only the
// MYOBCode and MYOBJob fields are checked. An empty result means the value is accepted, which is
// the case for every other field.
MappingImport::CodeCheck accountCheck(const MYOBCodeCatalogue& catalogue) {
    return [catalogue](const QString& field, const QString& value) {
        return field == "MYOBCode"  ? catalogue.accountProblem(value)
               : field == "MYOBJob" ? catalogue.jobProblem(value)
                                    : QString();
    };
}

} // namespace

TEST(MappingCsv, WrittenTablesReadBackWholeWithQuotesCommasAndLineBreaks) {
    const MemTable table = accounts({{"SALES", "4-1000", "J100"},
                                     {"A,B", "say \"hi\"", ""},
                                     {" padded ", "line\r\nbreak", "x"},
                                     {"", "", ""}});
    // Lines end in CR LF, and fields holding a comma or quote are quoted with the quotes doubled.
    // Leading spaces and line breaks inside a value are kept through the round trip.
    const QByteArray csv = mappingcsv::writeCsv(table);
    EXPECT_TRUE(csv.startsWith("TervanoCode,MYOBCode,MYOBJob\r\nSALES,4-1000,J100\r\n"));
    EXPECT_TRUE(csv.contains("\"A,B\",\"say \"\"hi\"\"\","));
    // The header comes back as the first record, ahead of the data rows.
    QList<QStringList> records = mappingcsv::parseCsv(csv);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.takeFirst(), (QStringList{"TervanoCode", "MYOBCode", "MYOBJob"}));
    EXPECT_EQ(records, rowsOf(table));
}

// The byte order mark is dropped, LF line ends are accepted, and the blank line gives no record.
TEST(MappingCsv, ReadsWhatSpreadsheetsWriteAndRefusesDamagedText) {
    // A byte order mark, LF line ends, a quoted description with a comma, blank lines.
    EXPECT_EQ(mappingcsv::parseCsv("\xEF\xBB\xBFTervanoCode,MYOBCode\n\nS15,\"GST, standard\"\n"),
              (QList<QStringList>{{"TervanoCode", "MYOBCode"}, {"S15", "GST, standard"}}));
    // A trailing comma with no line end after it still makes a record, here of two empty fields.
    EXPECT_EQ(mappingcsv::parseCsv("a,\"\"\r\n,"), (QList<QStringList>{{"a", ""}, {"", ""}}));

    const struct {
        const char* text;
        const char* message;
    } damaged[] = {
        {"TervanoCode,MYOBCode\nS15,\"GST\n", "line 2: a quote that is never closed"},
        {"TervanoCode,MYOBCode\nS15,\"GST\"x\n", "line 2: text after a closing quote"},
        {"TervanoCode,MYOBCode\nS15,\xff\xfe\n", "not UTF-8"},
    };
    // Each damaged text must throw LinkError, whose message names the line counted from 1 at the
    // header. If parsing returns instead, the test fails.
    for (const auto& input : damaged) {
        try {
            mappingcsv::parseCsv(input.text);
            ADD_FAILURE() << "read: " << input.text;
        } catch (const LinkError& error) {
            EXPECT_TRUE(error.message().contains(input.message)) << error.what();
        }
    }
}

TEST(MappingImport, RefusesFilesWhoseColumnsDoNotFitTheTable) {
    const auto fields = CodeMapping::accountMappingFields();
    const struct {
        QList<QStringList> records;
        const char* message;
    } cases[] = {
        {{}, "empty"},
        {{{"TervanoCode"}}, "no column MYOBCode"},
        {{{"TervanoCode", "MYOBCode", "Colour"}}, "column \"Colour\""},
        {{{"TervanoCode", "MYOBCode", "tervanocode"}}, "names the column TervanoCode twice"},
        {{{"TervanoCode", "MYOBCode"}, {"A", "1-1000", "extra"}}, "Row 2 of the CSV file has 3"},
    };
    // Building the import checks the header at once. It refuses no records, a missing MYOBCode, an
    // unknown column, and a name given twice regardless of case. It also refuses a data row with
    // more values than the header, counting the header as row 1. A missing MYOBJob column is not
    // refused.
    for (const auto& input : cases) {
        try {
            MappingImport import(fields, input.records);
            ADD_FAILURE() << input.message;
        } catch (const LinkError& error) {
            EXPECT_TRUE(error.message().contains(input.message)) << error.what();
        }
    }
}

TEST(MappingImport, PreviewCountsAndRejectsWithReasonsAndKeepsRejectedRowsOut) {
    const MemTable current = accounts({{"DEBTORS", "1-1300", ""},
                                       {"SALES-AKL", "4-1000", ""},
                                       {"SALES-WEB", "", ""},
                                       {"STOCK", "1-1400", ""}});
    // The columns are matched by name, so a header in another order is read correctly.
    const MappingImport import(CodeMapping::accountMappingFields(),
                               {{"MYOBCode", "TervanoCode", "MYOBJob"},
                                {"4-1000", "sales-akl", ""},     // changed (letter case)
                                {"4-1000", "SALES-WEB", "J100"}, // changed: mapped now
                                {"1-1300", "DEBTORS", ""},       // unchanged
                                {"4-1000", "NEW-ONE", ""},       // new
                                {"9-9999", "UNKNOWN", ""},       // MYOB has no such account
                                {"4-0000", "STOCK", ""},         // a header: STOCK stays as is
                                {"4-1000", QString(51, 'X'), ""},
                                {"4-1000", "TWICE", ""},
                                {"4-1000", "twice", ""},
                                {"", "LATER", ""}}); // unmapped rows are taken as they are
    const MappingImport::CodeCheck check = accountCheck(demoCatalogue());

    const MappingImport::Preview merge = import.compute(current, MappingImport::Mode::Merge, check);
    EXPECT_EQ(merge.added, 2);
    EXPECT_EQ(merge.changed, 2);
    EXPECT_EQ(merge.unchanged, 1);
    EXPECT_EQ(merge.removed, 0);
    ASSERT_EQ(merge.rejected.size(), 5);
    EXPECT_EQ(merge.rejected.at(0).line, 6);
    EXPECT_EQ(merge.rejected.at(0).reasons, QStringList{"MYOB has no account 9-9999"});
    EXPECT_TRUE(merge.rejected.at(1).reasons.value(0).contains("header account"));
    EXPECT_EQ(merge.rejected.at(2).reasons,
              QStringList{"TervanoCode is 51 characters long; the column takes 50"});
    EXPECT_EQ(merge.rejected.at(3).reasons,
              QStringList{"the ERP code TWICE is listed 2 times in the file"});
    EXPECT_EQ(merge.rejected.at(4).code, "twice");
    // Existing rows keep their order and take the file's values, including the file's spelling of
    // a code. New rows follow in file order. STOCK keeps 1-1400 because its line was rejected.
    EXPECT_EQ(rowsOf(merge.rows), (QList<QStringList>{{"DEBTORS", "1-1300", ""},
                                                      {"sales-akl", "4-1000", ""},
                                                      {"SALES-WEB", "4-1000", "J100"},
                                                      {"STOCK", "1-1400", ""},
                                                      {"NEW-ONE", "4-1000", ""},
                                                      {"LATER", "", ""}}));

    // Replace drops what the file does not list, but never a row whose line was rejected.
    const MemTable withExtra = accounts({{"GONE", "6-1000", ""}, {"STOCK", "1-1400", ""}});
    // GONE is the one row removed. STOCK stays because its line was rejected. The five accepted
    // file rows are all new to this table, so added is 5.
    const MappingImport::Preview replace =
        import.compute(withExtra, MappingImport::Mode::Replace, check);
    EXPECT_EQ(replace.removed, 1);
    EXPECT_EQ(replace.added, 5);
    EXPECT_EQ(rowsOf(replace.rows).value(0), (QStringList{"STOCK", "1-1400", ""}));
    EXPECT_TRUE(replace.changesSomething());

    // Without MYOB nothing is refused for its code, and the preview says so.
    const MappingImport::Preview unchecked =
        import.compute(current, MappingImport::Mode::Merge, {});
    EXPECT_FALSE(unchecked.codesChecked);
    EXPECT_EQ(unchecked.rejected.size(), 3);
}

TEST(MappingImport, ImportingTheExportOfATableChangesNothing) {
    const MemTable current =
        accounts({{"A,1", "4-1000", "J100"}, {"B \"2\"", "", ""}, {"C", "4-1000", ""}});
    // The export of the current table is fed straight back as the import. Keys holding a comma and
    // quotes, and an empty MYOBCode, must all come back equal.
    const MappingImport import(CodeMapping::accountMappingFields(),
                               mappingcsv::parseCsv(mappingcsv::writeCsv(current)));
    // Both modes must find all three rows unchanged. Replace must remove none of them, since the
    // file lists every row.
    for (const auto mode : {MappingImport::Mode::Merge, MappingImport::Mode::Replace}) {
        const MappingImport::Preview preview =
            import.compute(current, mode, accountCheck(demoCatalogue()));
        EXPECT_EQ(preview.unchanged, 3);
        EXPECT_TRUE(preview.rejected.isEmpty());
        EXPECT_FALSE(preview.changesSomething());
        EXPECT_EQ(rowsOf(preview.rows), rowsOf(current));
    }
}

// A value the mapping file (code page 1252) and MYOB cannot hold as it is would be kept as
// something other than the preview shows: such rows are rejected, and a rejected code's row
// stays as it was.
TEST(MappingImport, RowsWithCharactersMYOBCannotHoldAreRejectedWithTheirReasons) {
    const MemTable current = accounts({{"SALES-WEB", "4-1000", ""}});

    // The literal is split after \x00 so that the next "00" is read as digits rather than as more
    // of the hex escape. The size is taken with sizeof minus 1 so that the embedded NUL is kept in
    // the bytes.
    static const char kCsv[] = "TervanoCode,MYOBCode,MYOBJob\r\n"
                               "T\xC4\x80MAKI\xE2\x86\x92WEB,4-1000,\r\n" // macron and an arrow
                               "SALES-WEB,4-1000,J1\x00"
                               "00\r\n"
                               "\"SALES\r\nAKL\",4-1000,\r\n"
                               "CAF\xC3\x89,4-1000,\r\n"; // an accented letter is fine
    const MappingImport import(CodeMapping::accountMappingFields(),
                               mappingcsv::parseCsv(QByteArray(kCsv, sizeof kCsv - 1)));
    const MappingImport::Preview preview = import.compute(current, MappingImport::Mode::Merge, {});
    // Three rejections: the macron and arrow are outside code page 1252, the job holds a NUL, and
    // the quoted code holds a line break. CAFÉ is accepted because É is within 1252.
    ASSERT_EQ(preview.rejected.size(), 3);
    EXPECT_EQ(preview.rejected.at(0).reasons,
              QStringList{"TervanoCode holds a character outside code page 1252, which would be "
                          "kept as \"?\": T?MAKI?WEB"});
    EXPECT_EQ(preview.rejected.at(1).reasons,
              QStringList{"MYOBJob holds a control character (a NUL, line break or tab), which "
                          "cannot be kept"});
    EXPECT_TRUE(preview.rejected.at(2).reasons.value(0).startsWith("TervanoCode holds a control"));
    EXPECT_EQ(preview.added, 1);
    // SALES-WEB stays with no job, because its row was rejected, and CAFÉ is the single row added.
    EXPECT_EQ(rowsOf(preview.rows),
              (QList<QStringList>{{"SALES-WEB", "4-1000", ""},
                                  {QString::fromUtf8("CAF\u00c9"), "4-1000", ""}}));
}

TEST(MappingImport, ReplacingTheRowsWritesTheFileOnceSortedAndKeepsThemWhenItCannot) {
    TempFolder folder;
    MappingTable table(CodeMapping::accountMappingFields(), folder.file("accmap.cfg"), true);
    table.open();
    // The rows are given as B then A and stored as A then B. The MYOBJob field, given for neither
    // row, is stored empty.
    table.replaceRows({{{"TervanoCode", "B"}, {"MYOBCode", "4-1000"}},
                       {{"TervanoCode", "A"}, {"MYOBCode", "1-1300"}}});
    MemTable stored(CodeMapping::accountMappingFields());
    loadTableFile(stored, folder.file("accmap.cfg"));
    EXPECT_EQ(rowsOf(stored), (QList<QStringList>{{"A", "1-1300", ""}, {"B", "4-1000", ""}}));

    // The folder does not exist, so the write fails. The throw must leave the in-memory table
    // without the new row.
    MappingTable unwritable(CodeMapping::accountMappingFields(),
                            folder.file("missing/folder/accmap.cfg"), true);
    unwritable.open();
    EXPECT_THROW(unwritable.replaceRows({{{"TervanoCode", "X"}}}), LinkError);
    EXPECT_EQ(unwritable.rowCount(), 0);
}

TEST(MYOBCodeCatalogue, ReadsEachTableOfTheCompanyFileAndNamesWhyACodeIsRefused) {
    TempFolder folder;
    // Editions 0 and 2 are each built as a sandbox company and read back.
    for (const int edition : {0, 2}) {
        SCOPED_TRACE(edition);
        SandboxCompany company(folder.path(), edition);
        company.connect();
        const MYOBCodeCatalogue catalogue =
            MYOBCodeCatalogue::read(company.connection, company.connection.myobEdition());
        EXPECT_EQ(catalogue.accountProblem("4-1000"), "");
        // An account code without its dash is accepted, as is an empty code. Job codes are matched
        // regardless of case, so j100 is accepted.
        EXPECT_EQ(catalogue.accountProblem("41000"), ""); // posted without its dash
        EXPECT_EQ(catalogue.accountProblem(""), "");      // not mapped yet
        EXPECT_EQ(catalogue.accountProblem("9-9999"), "MYOB has no account 9-9999");
        EXPECT_EQ(catalogue.accountProblem("4-0000"),
                  "Account 4-0000 is a header account; MYOB posts only to detail accounts");
        EXPECT_EQ(catalogue.accountProblem("1-1900"), "Account 1-1900 is inactive in MYOB");
        EXPECT_EQ(catalogue.jobProblem("j100"), "");
        EXPECT_EQ(catalogue.jobProblem("HQ"),
                  "Job HQ is a header job; MYOB posts only to detail jobs");
        EXPECT_EQ(catalogue.jobProblem("J900"), "Job J900 is inactive in MYOB");
        EXPECT_EQ(catalogue.jobProblem("J999"), "MYOB has no job J999");
        // Edition 2 accepts S and words its refusals as VAT codes. Edition 0 accepts GST and calls
        // them tax codes.
        if (edition == 2) {
            EXPECT_EQ(catalogue.taxCodeProblem("S"), "");
            EXPECT_EQ(catalogue.taxCodeProblem("GST"), "MYOB has no VAT code GST");
        } else {
            EXPECT_EQ(catalogue.taxCodeProblem("GST"), "");
            EXPECT_EQ(catalogue.taxCodeProblem("S"), "MYOB has no tax code S");
        }
    }
}
