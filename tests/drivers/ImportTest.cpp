/*
 * Tests the ODBC driver for the accounting company file through a QodbcConnection opened on a
 * DriverCompanyFile. The tests cover which tables each of four editions exposes and how select
 * parameters of several types bind. They show that journal lines become records only when a commit
 * balances per memo, and they check the wording of each refused statement. They also cover
 * multi-row service purchases, supplier card creation and update, and failures injected through a
 * table or an environment variable. The statements are built as the link sends them, and
 * company.value reads the company file directly to check what was stored. Each test or case opens
 * its own company file.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>

#include <cstdlib>
#include <optional>

#include "DriverTestSupport.h"

namespace tervano::test {
namespace {

// Turns a UTF-8 literal into a QString; the memos and names contain non-ASCII text.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The statements exactly as the link sends them.
const char* const transactionJournal =
    "Insert into Import_Transaction_Journals (JournalDate,Memo,AccountNumber,CreditAmount,"
    "DebitAmount,Job,CurrencyCode,ExchangeRate) values(:JournalDate,:Memo,:AccountNumber,"
    ":CreditAmount,:DebitAmount,:Job,:CurrencyCode,:ExchangeRate)";

// edition must be 0 to 3, since it indexes the four column lists. The placeholder list is shared
// by editions 0 to 2 even though their columns are named GSTReporting, GSTBASReporting or
// VATReporting. The values go to the columns by position, so one value map keyed GSTReporting and
// TaxAmount serves all three. Edition 3 has no reporting column and gets its own placeholder list.
QString generalJournal(int edition) {
    static const char* const firstLines[] = {
        "Insert into Import_General_Journals (JournalDate,Memo,GSTReporting,AccountNumber,"
        "DebitExTaxAmount,DebitIncTaxAmount,CreditExTaxAmount,CreditIncTaxAmount,TaxCode,"
        "GSTAmount,Job,CurrencyCode,ExchangeRate)",
        "Insert into Import_General_Journals (JournalDate,Memo,GSTBASReporting,AccountNumber,"
        "DebitExTaxAmount,DebitIncTaxAmount,CreditExTaxAmount,CreditIncTaxAmount,TaxCode,"
        "GSTAmount,Job,CurrencyCode,ExchangeRate)",
        "Insert into Import_Nominal_Journals (JournalDate,Memo,VATReporting,AccountNumber,"
        "DebitExVATAmount,DebitIncVATAmount,CreditExVATAmount,CreditIncVATAmount,VATCode,"
        "VATAmount,Job,CurrencyCode,ExchangeRate)",
        "Insert into Import_General_Journals (JournalDate,Memo,AccountNumber,DebitExTaxAmount,"
        "DebitIncTaxAmount,CreditExTaxAmount,CreditIncTaxAmount,TaxCode,TaxAmount,Job,"
        "CurrencyCode,ExchangeRate)"};
    const char* const values =
        edition == 3
            ? " values(:JournalDate,:Memo,:AccountNumber,:DebitExTaxAmount,:DebitIncTaxAmount,"
              ":CreditExTaxAmount,:CreditIncTaxAmount,:TaxCode,:TaxAmount,:Job,:CurrencyCode,"
              ":ExchangeRate)"
            : " values(:JournalDate,:Memo,:GSTReporting,:AccountNumber,:DebitExTaxAmount,"
              ":DebitIncTaxAmount,:CreditExTaxAmount,:CreditIncTaxAmount,:TaxCode,:TaxAmount,"
              ":Job,:CurrencyCode,:ExchangeRate)";
    // The column list and the placeholder list are joined by a newline, the way the link sends the
    // statement.
    return S(firstLines[edition]) + QLatin1Char('\n') + S(values);
}

// Builds only the head of a service purchase, ending in "values(". Callers add literal row tuples
// and the closing parenthesis. Edition 2 uses VAT and Carriage columns, and edition 3 spells one
// column TAXAmount.
QString purchaseHead(int edition) {
    static const char* const taxColumns[] = {
        ",ExTaxAmount,IncTaxAmount,TaxCode,GSTAmount,FreightExTaxAmount,FreightIncTaxAmount,"
        "FreightTaxCode,FreightGSTAmount,Memo",
        ",ExTaxAmount,IncTaxAmount,TaxCode,GSTAmount,FreightExTaxAmount,FreightIncTaxAmount,"
        "FreightTaxCode,FreightGSTAmount,Memo",
        ",ExVATAmount,IncVATAmount,VATCode,VATAmount,CarriageExVATAmount,CarriageIncVATAmount,"
        "CarriageVATCode,CarriageVATAmount,Memo",
        ",ExTaxAmount,IncTaxAmount,TaxCode,TAXAmount,FreightExTaxAmount,FreightIncTaxAmount,"
        "FreightTaxCode,FreightTaxAmount,Memo"};
    return QStringList{S("Insert into Import_Service_Purchases (CoLastName,CardID,"
                         "PurchaseNumber,PurchaseDate"),
                       S(",SuppliersNumber,AmountPaid,DeliveryStatus,Description"),
                       S(",AccountNumber"),
                       S(taxColumns[edition]),
                       S(",CurrencyCode,ExchangeRate)"),
                       S("values(")}
        .join(QLatin1Char('\n'));
}

// Editions below 3 add AccountNumber and AccountName to both the column list and the placeholder
// list; edition 3 has neither.
QString supplierCard(int edition) {
    QStringList lines{S("Insert into Import_Supplier_Cards (CoLastName,Address1AddressLine1,"
                        "Address1AddressLine2"),
                      S(",Address1AddressLine3,Address1City,Address1State"),
                      S(",Address1PostCode,Address1Country,Address1Phone1"),
                      S(",Address1Phone2,Address1Fax,Address1Email"),
                      S(",Address1Website,Address1ContactName,Address2AddressLine1"),
                      S(",Address2AddressLine2,Address2AddressLine3,Address2City"),
                      S(",Address2State,Address2PostCode,Address2Country"),
                      S(",PaymentIsDue,BalanceDueDays,CardID,PercentDiscount")};
    if (edition < 3) {
        lines << S(",AccountNumber,AccountName");
    }
    lines << S(",CurrencyCode") << S(")")
          << S("values(:CoLastName,:Address1AddressLine1,:Address1AddressLine2")
          << S(",:Address1AddressLine3,:Address1City,:Address1State")
          << S(",:Address1PostCode,:Address1Country,:Address1Phone1")
          << S(",:Address1Phone2,:Address1Fax,:Address1Email")
          << S(",:Address1Website,:Address1ContactName,:Address2AddressLine1")
          << S(",:Address2AddressLine2,:Address2AddressLine3,:Address2City")
          << S(",:Address2State,:Address2PostCode,:Address2Country")
          << S(",:PaymentIsDue,:BalanceDueDays,:CardID,:PercentDiscount");
    if (edition < 3) {
        lines << S(",:AccountNumber,:AccountName");
    }
    lines << S(",:CurrencyCode") << S(")");
    return lines.join(QLatin1Char('\n'));
}

// Gives every placeholder of supplierCard a value; each address field not set below is empty text.
// edition must match the statement's edition, because the bank fields are added only below 3.
QVariantMap cardValues(const QString& name, const QString& cardId, const QString& city,
                       int edition = 0) {
    QVariantMap v;
    for (const char* field :
         {"Address1AddressLine1", "Address1AddressLine2", "Address1AddressLine3", "Address1State",
          "Address1PostCode", "Address1Country", "Address1Phone1", "Address1Phone2", "Address1Fax",
          "Address1Email", "Address1Website", "Address1ContactName", "Address2AddressLine1",
          "Address2AddressLine2", "Address2AddressLine3", "Address2City", "Address2State",
          "Address2PostCode", "Address2Country"}) {
        // An empty but not null QString, so these columns get empty text rather than null.
        v.insert(S(field), QString(S("")));
    }
    v.insert(S("CoLastName"), name);
    v.insert(S("Address1AddressLine1"), S("7 Harbour Street"));
    v.insert(S("Address1City"), city);
    v.insert(S("PaymentIsDue"), 2);
    v.insert(S("BalanceDueDays"), 30);
    v.insert(S("CardID"), cardId);
    v.insert(S("PercentDiscount"), 0.0);
    if (edition < 3) {
        v.insert(S("AccountNumber"), S("062000 12345678"));
        v.insert(S("AccountName"), name);
    }
    v.insert(S("CurrencyCode"), S("AUD"));
    return v;
}

// Holds a non-ASCII letter, so reading the memo back also checks the character round trip.
const QString depositMemo =
    S("Deposit No: 1047 (Harbour Caf\u00e9) Deposit Batch No: 213 [ID_53107]");

// By default one line of a journal dated the same day as every other default line, under the
// shared deposit memo. Two lines with one debit and one credit of the same amount make a balanced
// entry.
QVariantMap journalLine(int account, double debit, double credit, const QString& memo = depositMemo,
                        const QDate& date = QDate(2024, 5, 3)) {
    // Zero amounts go as 32-bit integers and the currency as null, as the link sends them.
    return {{S("JournalDate"), date},
            {S("Memo"), memo},
            {S("AccountNumber"), account},
            {S("DebitAmount"), debit == 0 ? QVariant(0) : QVariant(debit)},
            {S("CreditAmount"), credit == 0 ? QVariant(0) : QVariant(credit)},
            {S("Job"), QString(S(""))},
            {S("CurrencyCode"), QVariant(QMetaType(QMetaType::QString))},
            {S("ExchangeRate"), 1}};
}

// Reads the count straight from the company file, so only committed journals are counted.
QString journalCount(const DriverCompanyFile& company) {
    return company.value(S("select count(*) from GeneralJournals"));
}

// For each edition: checks the tables and columns the driver lists, then writes a two-line sales
// invoice and a service purchase and reads back what was stored.
TEST(DriverEditions, EachEditionListsItsTablesAndTakesTheLinksStatements) {
    struct EditionCase {
        int edition;
        const char* journalTable;
        const char* reportingColumn; // empty: none
        const char* taxTable;
        const char* taxCode;
    };
    const EditionCase cases[] = {
        {0, "Import_General_Journals", "GSTReporting", "TaxCodes", "GST"},
        {1, "Import_General_Journals", "GSTBASReporting", "TaxCodes", "GST"},
        {2, "Import_Nominal_Journals", "VATReporting", "VATCodes", "S"},
        {3, "Import_General_Journals", "", "TaxCodes", "TAX"},
    };
    for (const EditionCase& c : cases) {
        SCOPED_TRACE(c.edition);
        DriverCompanyFile company(c.edition);
        QodbcConnection link(company.connectionString());
        ASSERT_TRUE(link.isOpen()) << link.openError().toStdString();

        // The common tables must be there in every edition. Import_General_Journals is missing
        // only in edition 2 and VATCodes appears only there. None of the driver's own tables are
        // ever listed.
        const QStringList tables = link.db().tables();
        for (const char* name :
             {"Accounts", "Jobs", "TermsofPayment", "Terms", "Customers", "Suppliers",
              "GeneralJournals", "Purchases", "Import_Transaction_Journals",
              "Import_Service_Purchases", "Import_Supplier_Cards", c.journalTable, c.taxTable}) {
            EXPECT_TRUE(tables.contains(S(name))) << name;
        }
        EXPECT_EQ(tables.contains(S("Import_General_Journals")), c.edition != 2);
        EXPECT_EQ(tables.contains(S("VATCodes")), c.edition == 2);
        EXPECT_TRUE(tables.filter(S("odbcmyob"), Qt::CaseInsensitive).isEmpty());

        // Exactly one of the three reporting columns exists, the edition's own one. Edition 3 has
        // none, so no name equals its empty text.
        const QSqlRecord journal = link.db().record(S(c.journalTable));
        for (const char* reporting : {"GSTReporting", "GSTBASReporting", "VATReporting"}) {
            EXPECT_EQ(journal.contains(S(reporting)), S(reporting) == S(c.reportingColumn))
                << reporting;
        }
        EXPECT_EQ(link.db().record(S("Import_Supplier_Cards")).contains(S("AccountNumber")),
                  c.edition != 3);

        // A sales invoice: receivables debit and the tax line on sales.
        ASSERT_TRUE(link.db().transaction());
        const QString memo = S("Invoice No: 5001 (Harbour Foods) Invoice Batch No: 9 [ID_777]");
        QVariantMap debit{{S("JournalDate"), QDate(2024, 6, 3)},
                          {S("Memo"), memo},
                          {S("AccountNumber"), 11300},
                          {S("DebitExTaxAmount"), 115.0},
                          {S("DebitIncTaxAmount"), 115.0},
                          {S("CreditExTaxAmount"), 0},
                          {S("CreditIncTaxAmount"), 0},
                          {S("TaxCode"), S("")},
                          {S("TaxAmount"), 0},
                          {S("Job"), S("")},
                          {S("CurrencyCode"), S("")},
                          {S("ExchangeRate"), 1}};
        QVariantMap credit = debit;
        credit[S("AccountNumber")] = 41000;
        credit[S("DebitExTaxAmount")] = 0;
        credit[S("DebitIncTaxAmount")] = 0;
        credit[S("CreditExTaxAmount")] = 100.0;
        credit[S("CreditIncTaxAmount")] = 115.0;
        credit[S("TaxCode")] = S(c.taxCode);
        credit[S("TaxAmount")] = 15.0;
        // Only editions 0 to 2 have a :GSTReporting placeholder, so edition 3's map must not carry
        // that key.
        if (c.edition != 3) {
            debit[S("GSTReporting")] = S("S");
            credit[S("GSTReporting")] = S("S");
        }
        EXPECT_EQ(link.exec(generalJournal(c.edition), debit), QString());
        EXPECT_EQ(link.exec(generalJournal(c.edition), credit), QString());
        EXPECT_TRUE(link.db().commit());

        // One literal row in column order: supplier name, card id SUP001, purchase number 77,
        // date, then amounts with the edition's tax code.
        const QString purchase =
            purchaseHead(c.edition) + QLatin1Char('\n') +
            S("('Acme Supplies','SUP001','77','2024-06-04','A-77',0,'A','Paper',61000,10,11,'") +
            S(c.taxCode) + S("',1,0,0,'',0,'Acme Supplies - 77','AUD',1)") + S("\n)");
        EXPECT_EQ(link.exec(purchase), QString());

        // A date-time parameter against the journal date; only the invoice journal written above
        // is on or after it.
        const auto journals = link.select(S("Select Date,Memo from GeneralJournals where "
                                            "Date>=:JourDate"),
                                          {{S("JourDate"), QDateTime(QDate(2024, 6, 3), {})}});
        ASSERT_EQ(journals.size(), 1u);
        EXPECT_EQ(journals[0][0].toDate(), QDate(2024, 6, 3));
        EXPECT_EQ(journals[0][1].toString(), memo);
        // Two lines of one journal, each 115 including tax, flagged Y for the debit and N for the
        // credit.
        EXPECT_EQ(company.value(S("select group_concat(TaxInclusiveAmount || IsDebit, ',') "
                                  "from GeneralJournalLines order by LineNumber")),
                  S("115.0Y,115.0N"));
        // The purchase number 77 is stored padded to eight digits, and the card id SUP001 resolves
        // to card record 4.
        EXPECT_EQ(company.value(S("select PurchaseNumber || ' ' || CardRecordID from "
                                  "Purchases")),
                  S("00000077 4"));
    }
}

// Writes one balanced journal, then checks how many rows selects return for date, date-time, text,
// integer and double parameters.
TEST(DriverParameters, SelectsTakeDateTextIntegerAndDoubleParameters) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.isOpen());
    ASSERT_TRUE(link.db().transaction());
    EXPECT_EQ(link.exec(S(transactionJournal), journalLine(11100, 250.0, 0)), QString());
    EXPECT_EQ(link.exec(S(transactionJournal), journalLine(11300, 0, 250.0)), QString());
    ASSERT_TRUE(link.db().commit());

    struct SelectCase {
        const char* sql;
        QVariantMap values;
        std::size_t rows;
    };
    // The same day matches and the next day does not. A date-time late on the journal's own day
    // still matches, so its time part does not exclude the journal. The count(Name) cases always
    // return one row, so the count itself is checked further down.
    const SelectCase cases[] = {
        {"Select Date,Memo from GeneralJournals where Date>=:JourDate",
         {{S("JourDate"), QDate(2024, 5, 3)}},
         1},
        {"Select Date,Memo from GeneralJournals where Date>=:JourDate",
         {{S("JourDate"), QDate(2024, 5, 4)}},
         0},
        {"Select Date,Memo from GeneralJournals where Date>=:JourDate",
         {{S("JourDate"), QDateTime(QDate(1899, 12, 30), QTime(0, 0))}},
         1},
        {"Select Date,Memo from GeneralJournals where Date>=:JourDate",
         {{S("JourDate"), QDateTime(QDate(2024, 5, 3), QTime(10, 30))}},
         1},
        {"Select TaxCollectedAccountID,TaxPaidAccountID,TaxCode,TaxCodeDescription from "
         "TaxCodes where upper(TaxCodeTypeID)=:TT",
         {{S("TT"), S("GST")}},
         3},
        {"Select count(Name) as cnt from Customers where Name=:CN",
         {{S("CN"), S("harbour foods")}},
         1},
        {"select AccountNumber from Accounts where AccountID=:ID", {{S("ID"), 3}}, 1},
        {"select TaxCode from TaxCodes where Rate=:R", {{S("R"), 10.0}}, 2},
        {"select TermsID from Terms where TermsOfPaymentID=:TermsOfPaymentID",
         {{S("TermsOfPaymentID"), S("PPD")}},
         0},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(link.select(S(c.sql), c.values).size(), c.rows);
    }
    const auto journal = link.select(S("Select Date,Memo from GeneralJournals"));
    EXPECT_EQ(journal.at(0).at(0).toDate(), QDate(2024, 5, 3));
    EXPECT_EQ(journal.at(0).at(1).toString(), depositMemo);
    // The count query with the exact name gives 1.
    const auto count = link.select(S("Select count(Name) as cnt from Customers where Name=:CN"),
                                   {{S("CN"), S("Harbour Foods")}});
    EXPECT_EQ(count[0][0].toInt(), 1);
    // Account numbers come back as text in the dashed form. The error cases below show the same
    // form: integer 10000 is reported as 1-0000.
    const auto account = link.select(S("select AccountNumber,AccountName from Accounts where "
                                       "((AccountTypeId='B') or (AccountTypeId='D')) and "
                                       "IsInactive='N' order by AccountNumber"));
    EXPECT_EQ(account.front()[0].toString(), S("1-1100"));
    EXPECT_EQ(account.size(), 16u);
}

// Lines written inside a transaction are invisible until commit. A commit succeeds only if the
// lines under each memo balance, and it makes one journal per memo.
TEST(DriverTransactions, RowsBecomeRecordsOnlyAtASuccessfulCommit) {
    struct Line {
        int account;
        double debit;
        double credit;
        const char* memo;
    };
    enum class End { Commit, Rollback, Close };
    struct TransactionCase {
        const char* name;
        std::vector<Line> lines;
        End end;
        bool commitSucceeds;
        const char* expectedJournals;
        const char* expectedError;
    };
    // Two balanced memos give two journals. Rollback, or closing the connection with the
    // transaction open, keeps nothing. If one memo is off by a cent, the commit fails and even the
    // balanced memo B is not kept. Equal amounts under different memos leave each memo unbalanced.
    const TransactionCase cases[] = {
        {"balanced pair",
         {{11100, 250.0, 0, "A"}, {11300, 0, 250.0, "A"}},
         End::Commit,
         true,
         "1",
         ""},
        {"two entries by memo",
         {{11100, 10.0, 0, "A"}, {11100, 5.0, 0, "B"}, {41000, 0, 10.0, "A"}, {41000, 0, 5.0, "B"}},
         End::Commit,
         true,
         "2",
         ""},
        {"rolled back",
         {{11100, 250.0, 0, "A"}, {11300, 0, 250.0, "A"}},
         End::Rollback,
         true,
         "0",
         ""},
        {"closed while open",
         {{11100, 250.0, 0, "A"}, {11300, 0, 250.0, "A"}},
         End::Close,
         true,
         "0",
         ""},
        {"out of balance by a cent",
         {{11100, 250.0, 0, "A"},
          {11300, 0, 249.99, "A"},
          {11100, 1.0, 0, "B"},
          {11300, 0, 1.0, "B"}},
         End::Commit,
         false,
         "0",
         "Journal entry does not balance: debits 250.00, credits 249.99"},
        {"same amounts under different memos do not balance each other",
         {{11100, 250.0, 0, "A"}, {11300, 0, 250.0, "B"}},
         End::Commit,
         false,
         "0",
         "does not balance"},
    };
    for (const TransactionCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriverCompanyFile company;
        {
            QodbcConnection link(company.connectionString());
            ASSERT_TRUE(link.db().transaction());
            for (const Line& line : c.lines) {
                ASSERT_EQ(link.exec(S(transactionJournal), journalLine(line.account, line.debit,
                                                                       line.credit, S(line.memo))),
                          QString());
            }
            EXPECT_EQ(company.value(S("select count(*) from GeneralJournals")), S("0"))
                << "nothing is visible before the commit";
            // An empty expected error is contained in any text, so successful cases pass whatever
            // lastError holds.
            if (c.end == End::Commit) {
                EXPECT_EQ(link.db().commit(), c.commitSucceeds);
                EXPECT_TRUE(link.db().lastError().text().contains(S(c.expectedError)))
                    << link.db().lastError().text().toStdString();
                // A failed commit leaves the transaction open, so it is rolled back before the
                // connection closes.
                if (!c.commitSucceeds) {
                    link.db().rollback();
                }
            } else if (c.end == End::Rollback) {
                EXPECT_TRUE(link.db().rollback());
            }
        }
        EXPECT_EQ(journalCount(company), S(c.expectedJournals));
    }
}

// Without a transaction each statement commits on its own, so one debit line alone is refused as
// unbalanced and nothing is stored.
TEST(DriverTransactions, WithAutocommitALoneLineDoesNotBalance) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    const QString error = link.exec(S(transactionJournal), journalLine(11100, 250.0, 0));
    EXPECT_TRUE(error.contains(S("does not balance"))) << error.toStdString();
    EXPECT_EQ(journalCount(company), S("0"));
}

// Each refused statement must return text giving its reason and carrying the driver's bracketed
// tag. The final commit then shows that none of them left anything.
TEST(DriverErrors, RefusedStatementsSayWhyAndLeaveNothing) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.db().transaction());
    // A valid line used as the base for the job, currency and date cases, so only the changed
    // field is wrong.
    QVariantMap withJob = journalLine(11100, 1.0, 0);
    // Takes the map by value and returns a copy with one field replaced; the base map is not
    // changed.
    auto with = [](QVariantMap values, const char* key, const QVariant& value) {
        values[S(key)] = value;
        return values;
    };
    // A valid edition 0 tax line except for its tax code.
    QVariantMap taxLine{{S("JournalDate"), QDate(2024, 6, 3)},
                        {S("Memo"), S("m")},
                        {S("GSTReporting"), S("S")},
                        {S("AccountNumber"), 41000},
                        {S("DebitExTaxAmount"), 0},
                        {S("DebitIncTaxAmount"), 0},
                        {S("CreditExTaxAmount"), 100.0},
                        {S("CreditIncTaxAmount"), 110.0},
                        {S("TaxCode"), S("XYZ")},
                        {S("TaxAmount"), 10.0},
                        {S("Job"), S("")},
                        {S("CurrencyCode"), S("")},
                        {S("ExchangeRate"), 1}};
    struct ErrorCase {
        const char* name;
        QString sql;
        QVariantMap values;
        const char* expected;
    };
    // Header, inactive and unknown accounts all get the same message with the number in dashed
    // form. A null account with an amount, and unknown jobs, currencies and date text, each have
    // their own wording. Statements other than inserts and selects are refused by kind, and
    // inserts may target only known import tables and columns. Selects may not touch the driver's
    // own tables or run two statements.
    const std::vector<ErrorCase> cases = {
        {"header account", S(transactionJournal), journalLine(10000, 1.0, 0),
         "Account number not found in list of postable accounts: 1-0000"},
        {"inactive account", S(transactionJournal), journalLine(11900, 1.0, 0),
         "Account number not found in list of postable accounts: 1-1900"},
        {"unknown account", S(transactionJournal), journalLine(19999, 1.0, 0),
         "Account number not found in list of postable accounts: 1-9999"},
        {"amount without account", S(transactionJournal),
         with(journalLine(0, 1.0, 0), "AccountNumber", QVariant(QMetaType(QMetaType::Int))),
         "A non-zero amount requires an account"},
        {"unknown tax code", generalJournal(0), taxLine, "Tax code not found: XYZ"},
        {"header job", S(transactionJournal), with(withJob, "Job", S("HQ")),
         "Job not found in list of detail jobs: HQ"},
        {"inactive job", S(transactionJournal), with(withJob, "Job", S("J900")),
         "Job not found in list of detail jobs: J900"},
        {"unknown job", S(transactionJournal), with(withJob, "Job", S("NOPE")),
         "Job not found in list of detail jobs: NOPE"},
        {"unknown currency", S(transactionJournal), with(withJob, "CurrencyCode", S("ZZZ")),
         "Currency code not found: ZZZ"},
        {"text that is no date", S(transactionJournal), with(withJob, "JournalDate", S("soon")),
         "Invalid date 'soon'"},
        {"update",
         S("update Accounts set AccountName = 'x'"),
         {},
         "UPDATE statements are not supported"},
        {"delete", S("delete from GeneralJournals"), {}, "DELETE statements are not supported"},
        {"create", S("create table T (a int)"), {}, "CREATE statements are not supported"},
        {"insert into a MYOB table",
         S("insert into Accounts (AccountNumber, AccountName) values ('1-5555', 'x')"),
         {},
         "The table Accounts is read only"},
        {"unknown import table",
         S("insert into Import_Sales (A) values (1)"),
         {},
         "The import table Import_Sales was not found"},
        {"unknown column",
         S("insert into Import_Transaction_Journals (JournalDate, Colour) values "
           "('2024-01-01', 'red')"),
         {},
         "Column Colour is not a column of Import_Transaction_Journals"},
        {"missing value",
         S("insert into Import_Transaction_Journals (JournalDate, Memo, AccountNumber) values "
           "('2024-01-01', 'm', )"),
         {},
         "Syntax error in INSERT statement: expected a value but found )"},
        {"driver's own tables",
         S("select * from odbcmyob_users"),
         {},
         "Only selects on MYOB's tables"},
        {"unknown table in a select", S("select * from Invoices"), {}, "no such table: Invoices"},
        {"two statements", S("select 1; select 2"), {}, "Only one statement"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = link.exec(c.sql, c.values);
        EXPECT_TRUE(error.contains(S(c.expected))) << error.toStdString();
        EXPECT_TRUE(error.contains(S("[MYOB ODBC]"))) << error.toStdString();
    }
    // Nothing of the refused statements was held for the commit.
    EXPECT_TRUE(link.db().commit()) << link.db().lastError().text().toStdString();
    EXPECT_EQ(journalCount(company), S("0"));
    EXPECT_EQ(company.value(S("select count(*) from Accounts where AccountName = 'x'")), S("0"));

    // The same connection string with read-only access refuses any insert.
    QodbcConnection readOnly(company.connectionString().replace(S("ACCESS_TYPE=READ_WRITE"),
                                                                S("ACCESS_TYPE=READ_ONLY")));
    const QString refused = readOnly.exec(S(transactionJournal), journalLine(11100, 1.0, 0));
    EXPECT_TRUE(refused.contains(S("opened read only"))) << refused.toStdString();
}

// Three literal rows make one purchase: the first carries the supplier, card id, number and date.
// The next two leave those blank and add lines. The doubled quote writes O'Brien inside SQL text.
// date and number go into the text as given.
QString purchaseRows(const QString& date, const QString& number = S("123")) {
    return purchaseHead(0) + QLatin1Char('\n') + S("('O''Brien Plumbing','SUP002','") + number +
           S("','") + date +
           S("','INV-77',0,'A','Pipe fittings',51000,100,110,'GST',10,0,0,'',0,"
             "'O''Brien Plumbing - ") +
           number + S("','AUD',1)\n") +
           S(",('','','','','',0,'','Labour',51000,50,55,'GST',5,0,0,'',0,"
             "'O''Brien Plumbing - ") +
           number + S("','AUD',1)\n") +
           S(",('','','','','',0,'','Call out fee',62000,25.5,25.5,'FRE',0,0,0,'',0,"
             "'O''Brien Plumbing - ") +
           number + S("','AUD',1)\n)");
}

// The three rows must become one purchase. Its lines total 100 + 50 + 25.5 = 175.5 ex tax, and its
// tax is 10 + 5 + 0 = 15.
TEST(DriverPurchases, TheMultiRowStatementBecomesOnePurchase) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.db().transaction());
    ASSERT_EQ(link.exec(purchaseRows(S("2024-06-01"))), QString());
    ASSERT_TRUE(link.db().commit());

    const auto purchases = link.select(S("Select PurchaseNumber,PurchaseDate, CardRecordID from "
                                         "Purchases\nwhere PurchaseDate>=:PurchaseDate"),
                                       {{S("PurchaseDate"), QDateTime(QDate(1899, 12, 30), {})}});
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_EQ(purchases[0][0].toString(), S("00000123"));
    EXPECT_EQ(purchases[0][1].toDate(), QDate(2024, 6, 1));
    // The card id SUP002 resolves to card record 5.
    EXPECT_EQ(purchases[0][2].toInt(), 5);
    EXPECT_EQ(company.value(S("select Memo || '|' || TotalLines || '|' || TotalTax || '|' || "
                              "SupplierInvoiceNumber from Purchases")),
              S("O'Brien Plumbing - 123|175.5|15.0|INV-77"));
    EXPECT_EQ(company.value(S("select group_concat(Description, ',') from ServicePurchaseLines "
                              "order by LineNumber")),
              S("Pipe fittings,Labour,Call out fee"));
}

// The purchase date given as text is read in the order of the LC_ALL locale: day first for en_AU,
// month first for en_US. The C locale accepts ISO and a month name. Every case must be stored as
// the same ISO date.
TEST(DriverPurchases, PurchaseDateTextFollowsTheLocalesOrder) {
    struct DateCase {
        const char* locale;
        const char* text;
    };
    const DateCase cases[] = {
        {"C.UTF-8", "2024-06-01"},     {"C.UTF-8", "1 Jun 2024"},   {"en_AU.UTF-8", "1/06/2024"},
        {"en_GB.UTF-8", "01.06.2024"}, {"en_US.UTF-8", "6/1/2024"},
    };
    // Saves LC_ALL so it can be restored, or removed if it was not set, after the loop.
    const char* saved = std::getenv("LC_ALL");
    const std::optional<std::string> previous =
        saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        DriverCompanyFile company;
        QodbcConnection link(company.connectionString());
        // LC_ALL changes after the connection opens, so the driver must read the locale when the
        // statement runs.
        setenv("LC_ALL", c.locale, 1);
        const QString error = link.exec(purchaseRows(S(c.text)));
        EXPECT_EQ(error, QString());
        EXPECT_EQ(company.value(S("select PurchaseDate from Purchases")), S("2024-06-01"));
    }
    if (previous) {
        setenv("LC_ALL", previous->c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

// A "*None" card id is looked up by name; a real card id is looked up by id. An unknown name, an
// unescaped quote, an empty value or a header account is refused and leaves no purchase.
TEST(DriverPurchases, CardsAreFoundByIdOrByNameAndRefusedWhenMissing) {
    struct CardCase {
        const char* values;
        const char* expectedError; // empty: taken
        const char* expectedCard;
    };
    const CardCase cases[] = {
        {"('Bayside Stationery','*None','200','2024-06-01','B-1',0,'A','Pens',61000,5,5,'FRE',0,"
         "0,0,'',0,'Bayside Stationery - 200','AUD',1)",
         "", "6"},
        {"('Acme Supplies','SUP001','201','2024-06-01','A-1',0,'A','Totals for Purchase Invoice "
         "of 100 lines or more',61000,5,5,'FRE',0,0,0,'',0,000201,'AUD',1)",
         "", "4"},
        {"('Nobody Pty','*None','202','2024-06-01','N-1',0,'A','Pens',61000,5,5,'FRE',0,0,0,'',"
         "0,'Nobody Pty - 202','AUD',1)",
         "Card not found: Nobody Pty", ""},
        {"('O'Brien Plumbing','SUP002','203','2024-06-01','N-1',0,'A','Pens',61000,5,5,'FRE',0,"
         "0,0,'',0,'x','AUD',1)",
         "Syntax error in INSERT statement: unterminated text value", ""},
        {"('Acme Supplies','SUP001','204','2024-06-01','A-1',0,'A','Pens',,5,5,'FRE',0,0,0,'',0,"
         "'x','AUD',1)",
         "expected a value", ""},
        {"('Acme Supplies','SUP001','205','2024-06-01','A-1',0,'A','Pens',10000,5,5,'FRE',0,0,0,"
         "'',0,'x','AUD',1)",
         "Account number not found in list of postable accounts: 1-0000", ""},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.values);
        DriverCompanyFile company;
        QodbcConnection link(company.connectionString());
        const QString error =
            link.exec(purchaseHead(0) + QLatin1Char('\n') + S(c.values) + S("\n)"));
        // An empty expected error means the row must be taken and linked to the expected card
        // record.
        if (*c.expectedError == '\0') {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(company.value(S("select CardRecordID from Purchases")), S(c.expectedCard));
        } else {
            EXPECT_TRUE(error.contains(S(c.expectedError))) << error.toStdString();
            EXPECT_EQ(company.value(S("select count(*) from Purchases")), S("0"));
        }
    }
    // A memo written bare keeps its digits as written.
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_EQ(link.exec(purchaseHead(0) + QLatin1Char('\n') + S(cases[1].values) + S("\n)")),
              QString());
    EXPECT_EQ(company.value(S("select Memo from Purchases")), S("000201"));
}

// Two "*None" cards with one name in one transaction make a single new card, and the second
// statement's city wins. A card id that already exists updates that card.
TEST(DriverSupplierCards, CardsAreCreatedOrUpdatedByCardId) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.db().transaction());
    // New cards without a card id, one named twice in the transaction; an update of SUP001.
    EXPECT_EQ(
        link.exec(supplierCard(0), cardValues(S("Harbour Plumbing"), S("*None"), S("Hobart"))),
        QString());
    EXPECT_EQ(
        link.exec(supplierCard(0), cardValues(S("Harbour Plumbing"), S("*None"), S("Launceston"))),
        QString());
    EXPECT_EQ(
        link.exec(supplierCard(0), cardValues(S("Acme Supplies Pty"), S("SUP001"), S("Geelong"))),
        QString());
    // Read directly from the file before the commit, the count is still 3; after the commit four
    // cards are listed, so exactly one card was added.
    EXPECT_EQ(company.value(S("select count(*) from Suppliers")), S("3"));
    ASSERT_TRUE(link.db().commit());

    const auto cards = link.select(S("Select Name,CardIdentification,CardRecordID from Suppliers "
                                     "order by CardRecordID"));
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0][0].toString(), S("Acme Supplies Pty"));
    EXPECT_EQ(cards[0][1].toString(), S("SUP001"));
    EXPECT_EQ(cards[3][0].toString(), S("Harbour Plumbing"));
    EXPECT_EQ(cards[3][1].toString(), S("*None"));
    EXPECT_EQ(cards[3][2].toInt(), 7) << "card record ids continue after the customers' too";
    EXPECT_EQ(company.value(S("select City from Address where CardRecordID = 4 and Location = 1")),
              S("Geelong"));
    EXPECT_EQ(company.value(S("select City from Address where CardRecordID = 7 and Location = 1")),
              S("Launceston"));
    // PaymentIsDue 2 with 30 days becomes terms GDAYS with 30 balance-due days, and the bank
    // account number is stored on the card.
    EXPECT_EQ(company.value(S("select t.TermsOfPaymentID || ' ' || t.BalanceDueDays from Terms t "
                              "join Suppliers s on s.TermsID = t.TermsID where "
                              "s.CardRecordID = 7")),
              S("GDAYS 30"));
    EXPECT_EQ(company.value(S("select BankAccountNumber from Suppliers where CardRecordID = 7")),
              S("062000 12345678"));
}

// Opened with other connection-string arguments, the driver refuses an existing card id instead of
// updating it. Edition 3 takes a card statement without bank columns and refuses the edition 0
// statement that names them.
TEST(DriverSupplierCards, DuplicatesAreRefusedWithoutUpdateDuplicatesAndBankColumnsByEdition) {
    DriverCompanyFile company;
    QodbcConnection strict(company.connectionString(QString(), S("Administrator"), QString()));
    const QString error = strict.exec(supplierCard(0), cardValues(S("Acme"), S("SUP001"), S("X")));
    EXPECT_TRUE(error.contains(S("The card SUP001 already exists"))) << error.toStdString();

    DriverCompanyFile edition3(3);
    QodbcConnection link(edition3.connectionString());
    EXPECT_EQ(link.exec(supplierCard(3), cardValues(S("New Co"), S("NEW01"), S("X"), 3)),
              QString());
    const QString refused = link.exec(supplierCard(0), cardValues(S("New Co"), S("NEW01"), S("X")));
    EXPECT_TRUE(
        refused.contains(S("Column AccountNumber is not a column of Import_Supplier_Cards")))
        << refused.toStdString();
}

// A row in the driver's failure table makes the Nth statement of its kind fail with its message.
// Here the second insert and the second commit fail, and later ones succeed.
TEST(DriverFaults, InjectedFaultsFailTheirStatementOrCommitAndLeaveNothing) {
    DriverCompanyFile company;
    company.execute(S("insert into odbcmyob_faults (Kind, Nth, Message) values "
                      "('insert', 2, 'Simulated lost connection'), "
                      "('commit', 2, 'Simulated disk full')"));
    QodbcConnection link(company.connectionString());
    // Transaction 1: the second insert fails; the link rolls back.
    ASSERT_TRUE(link.db().transaction());
    // In transaction 1 the first insert succeeds and the second gets the injected error; the
    // rollback keeps neither line.
    EXPECT_EQ(link.exec(S(transactionJournal), journalLine(11100, 9.0, 0)), QString());
    const QString insertError = link.exec(S(transactionJournal), journalLine(11300, 0, 9.0));
    EXPECT_TRUE(insertError.contains(S("Simulated lost connection"))) << insertError.toStdString();
    EXPECT_TRUE(link.db().rollback());
    // Transaction 2 commits (commit 1); transaction 3 fails at its commit (commit 2).
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(link.db().transaction());
        EXPECT_EQ(link.exec(S(transactionJournal), journalLine(11100, 9.0, 0)), QString());
        EXPECT_EQ(link.exec(S(transactionJournal), journalLine(11300, 0, 9.0)), QString());
        // Only the first round's commit succeeds, so the file ends with exactly one journal.
        EXPECT_EQ(link.db().commit(), round == 0);
        if (round == 1) {
            EXPECT_TRUE(link.db().lastError().text().contains(S("Simulated disk full")));
            link.db().rollback();
        }
    }
    EXPECT_EQ(journalCount(company), S("1"));

    // Every statement of a new connection fails while the variable says so.
    setenv("ODBCMYOB_FAIL_STATEMENT", "0:Simulated driver failure", 1);
    QodbcConnection failing(company.connectionString());
    unsetenv("ODBCMYOB_FAIL_STATEMENT");
    EXPECT_TRUE(
        failing.exec(S("select count(*) from Accounts")).contains(S("Simulated driver failure")));
}

} // namespace
} // namespace tervano::test
