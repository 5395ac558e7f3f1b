/*
 * Google Test cases that drive the ODBC driver through Qt's QODBC plugin with the statements a
 * link sends, then check the outcome through the driver and by reading the company file directly.
 * Each case builds its own DriverCompanyFile, so every case starts from a freshly created file.
 * Builders such as generalJournal, purchaseHead and supplierCard change their column lists with an
 * edition index from 0 to 3, while journalLine and cardValues supply the values bound by name. The
 * cases cover the tables each edition lists, the parameter types selects accept, when journal
 * lines become records at commit, refused statements and their messages, multi-row purchases and
 * locale-dependent dates, supplier cards, and injected faults.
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

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The statements exactly as the link sends them.
const char* const kTransactionJournal =
    "Insert into Import_Transaction_Journals (JournalDate,Memo,AccountNumber,CreditAmount,"
    "DebitAmount,Job,CurrencyCode,ExchangeRate) values(:JournalDate,:Memo,:AccountNumber,"
    ":CreditAmount,:DebitAmount,:Job,:CurrencyCode,:ExchangeRate)";

QString generalJournal(int edition) {
    // Indexed by edition, so edition must be 0 to 3. Edition 0 reports with GSTReporting, 1 with
    // GSTBASReporting, 2 writes to Import_Nominal_Journals with VAT names, and 3 has no reporting
    // column.
    static const char* const kFirstLines[] = {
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
    // Only two value lists exist. INSERT matches values to columns by position, so :GSTReporting
    // fills GSTBASReporting in edition 1 and VATReporting in edition 2, and :TaxAmount fills
    // GSTAmount or VATAmount. Placeholder names only have to match the keys of the bound map.
    const char* const values =
        edition == 3
            ? " values(:JournalDate,:Memo,:AccountNumber,:DebitExTaxAmount,:DebitIncTaxAmount,"
              ":CreditExTaxAmount,:CreditIncTaxAmount,:TaxCode,:TaxAmount,:Job,:CurrencyCode,"
              ":ExchangeRate)"
            : " values(:JournalDate,:Memo,:GSTReporting,:AccountNumber,:DebitExTaxAmount,"
              ":DebitIncTaxAmount,:CreditExTaxAmount,:CreditIncTaxAmount,:TaxCode,:TaxAmount,"
              ":Job,:CurrencyCode,:ExchangeRate)";
    // The column list and the values clause go on separate lines, as in the statements the link
    // sends.
    return s(kFirstLines[edition]) + QLatin1Char('\n') + s(values);
}

QString purchaseHead(int edition) {
    static const char* const kTaxColumns[] = {
        ",ExTaxAmount,IncTaxAmount,TaxCode,GSTAmount,FreightExTaxAmount,FreightIncTaxAmount,"
        "FreightTaxCode,FreightGSTAmount,Memo",
        ",ExTaxAmount,IncTaxAmount,TaxCode,GSTAmount,FreightExTaxAmount,FreightIncTaxAmount,"
        "FreightTaxCode,FreightGSTAmount,Memo",
        ",ExVATAmount,IncVATAmount,VATCode,VATAmount,CarriageExVATAmount,CarriageIncVATAmount,"
        "CarriageVATCode,CarriageVATAmount,Memo",
        ",ExTaxAmount,IncTaxAmount,TaxCode,TAXAmount,FreightExTaxAmount,FreightIncTaxAmount,"
        "FreightTaxCode,FreightTaxAmount,Memo"};
    // Builds only the head, up to "values("; callers append the row tuples and the closing ")".
    // The head names 20 columns, so each tuple needs 20 values, with ExTaxAmount, IncTaxAmount,
    // TaxCode and the tax amount at positions 10 to 13.
    return QStringList{s("Insert into Import_Service_Purchases (CoLastName,CardID,"
                         "PurchaseNumber,PurchaseDate"),
                       s(",SuppliersNumber,AmountPaid,DeliveryStatus,Description"),
                       s(",AccountNumber"),
                       s(kTaxColumns[edition]),
                       s(",CurrencyCode,ExchangeRate)"),
                       s("values(")}
        .join(QLatin1Char('\n'));
}

QString supplierCard(int edition) {
    QStringList lines{s("Insert into Import_Supplier_Cards (CoLastName,Address1AddressLine1,"
                        "Address1AddressLine2"),
                      s(",Address1AddressLine3,Address1City,Address1State"),
                      s(",Address1PostCode,Address1Country,Address1Phone1"),
                      s(",Address1Phone2,Address1Fax,Address1Email"),
                      s(",Address1Website,Address1ContactName,Address2AddressLine1"),
                      s(",Address2AddressLine2,Address2AddressLine3,Address2City"),
                      s(",Address2State,Address2PostCode,Address2Country"),
                      s(",PaymentIsDue,BalanceDueDays,CardID,PercentDiscount")};
    // The bank columns are added to the column list here and to the placeholders below, at the
    // same position; the two conditions must stay in step, or values would shift by two columns.
    if (edition < 3) {
        lines << s(",AccountNumber,AccountName");
    }
    lines << s(",CurrencyCode") << s(")")
          << s("values(:CoLastName,:Address1AddressLine1,:Address1AddressLine2")
          << s(",:Address1AddressLine3,:Address1City,:Address1State")
          << s(",:Address1PostCode,:Address1Country,:Address1Phone1")
          << s(",:Address1Phone2,:Address1Fax,:Address1Email")
          << s(",:Address1Website,:Address1ContactName,:Address2AddressLine1")
          << s(",:Address2AddressLine2,:Address2AddressLine3,:Address2City")
          << s(",:Address2State,:Address2PostCode,:Address2Country")
          << s(",:PaymentIsDue,:BalanceDueDays,:CardID,:PercentDiscount");
    if (edition < 3) {
        lines << s(",:AccountNumber,:AccountName");
    }
    lines << s(",:CurrencyCode") << s(")");
    return lines.join(QLatin1Char('\n'));
}

// Every address field is first set to empty text, so each placeholder of supplierCard has a value;
// the fields that matter are then overridden. Pass the same edition as supplierCard, because
// edition 3 drops the bank keys along with the bank columns.
QVariantMap cardValues(const QString& name, const QString& cardId, const QString& city,
                       int edition = 0) {
    QVariantMap v;
    for (const char* field :
         {"Address1AddressLine1", "Address1AddressLine2", "Address1AddressLine3", "Address1State",
          "Address1PostCode", "Address1Country", "Address1Phone1", "Address1Phone2", "Address1Fax",
          "Address1Email", "Address1Website", "Address1ContactName", "Address2AddressLine1",
          "Address2AddressLine2", "Address2AddressLine3", "Address2City", "Address2State",
          "Address2PostCode", "Address2Country"}) {
        v.insert(s(field), QString(s("")));
    }
    v.insert(s("CoLastName"), name);
    v.insert(s("Address1AddressLine1"), s("7 Harbour Street"));
    v.insert(s("Address1City"), city);
    v.insert(s("PaymentIsDue"), 2);
    v.insert(s("BalanceDueDays"), 30);
    v.insert(s("CardID"), cardId);
    v.insert(s("PercentDiscount"), 0.0);
    if (edition < 3) {
        v.insert(s("AccountNumber"), s("062000 12345678"));
        v.insert(s("AccountName"), name);
    }
    v.insert(s("CurrencyCode"), s("AUD"));
    return v;
}

// The non-ASCII character lets a round trip through the driver show whether the memo text stays
// intact.
const QString kDepositMemo =
    s("Deposit No: 1047 (Harbour Caf\u00e9) Deposit Batch No: 213 [ID_53107]");

// Lines that share a memo and date are grouped into one journal entry by the driver, as the
// transaction cases show. One of debit and credit is normally zero. The default date of 3 May 2024
// is the date the parameter cases select on.
QVariantMap journalLine(int account, double debit, double credit,
                        const QString& memo = kDepositMemo, const QDate& date = QDate(2024, 5, 3)) {
    // Zero amounts go as 32-bit integers and the currency as null, as the link sends them.
    return {{s("JournalDate"), date},
            {s("Memo"), memo},
            {s("AccountNumber"), account},
            {s("DebitAmount"), debit == 0 ? QVariant(0) : QVariant(debit)},
            {s("CreditAmount"), credit == 0 ? QVariant(0) : QVariant(credit)},
            {s("Job"), QString(s(""))},
            {s("CurrencyCode"), QVariant(QMetaType(QMetaType::QString))},
            {s("ExchangeRate"), 1}};
}

QString journalCount(const DriverCompanyFile& company) {
    // Read directly from the file, as text, so an empty file gives "0".
    return company.value(s("select count(*) from GeneralJournals"));
}

TEST(DriverEditions, EachEditionListsItsTablesAndTakesTheLinksStatements) {
    struct EditionCase {
        int edition;
        const char* journalTable;
        const char* reportingColumn; // empty: none
        const char* taxTable;
        const char* taxCode;
    };
    // For each edition: the journal import table, the single reporting column expected in it
    // (empty for none), the tax table, and a tax code that exists in that edition's file.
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
        // The default connection string also carries INSERT_TYPE=UPDATE_DUPLICATES and
        // IDENTIFY_BY=CARD_ID.
        ASSERT_TRUE(link.isOpen()) << link.openError().toStdString();

        const QStringList tables = link.db().tables();
        for (const char* name :
             {"Accounts", "Jobs", "TermsofPayment", "Terms", "Customers", "Suppliers",
              "GeneralJournals", "Purchases", "Import_Transaction_Journals",
              "Import_Service_Purchases", "Import_Supplier_Cards", c.journalTable, c.taxTable}) {
            EXPECT_TRUE(tables.contains(s(name))) << name;
        }
        // Only edition 2 lacks Import_General_Journals, and only edition 2 lists VATCodes.
        EXPECT_EQ(tables.contains(s("Import_General_Journals")), c.edition != 2);
        EXPECT_EQ(tables.contains(s("VATCodes")), c.edition == 2);
        // The driver's own tables, such as odbcmyob_faults, must not be listed.
        EXPECT_TRUE(tables.filter(s("odbcmyob"), Qt::CaseInsensitive).isEmpty());

        const QSqlRecord journal = link.db().record(s(c.journalTable));
        for (const char* reporting : {"GSTReporting", "GSTBASReporting", "VATReporting"}) {
            // Exactly one of the three reporting columns is present. For edition 3 the expected
            // name is empty, which equals none of them, so none may be present.
            EXPECT_EQ(journal.contains(s(reporting)), s(reporting) == s(c.reportingColumn))
                << reporting;
        }
        EXPECT_EQ(link.db().record(s("Import_Supplier_Cards")).contains(s("AccountNumber")),
                  c.edition != 3);

        // A sales invoice: receivables debit and the tax line on sales.
        ASSERT_TRUE(link.db().transaction());
        const QString memo = s("Invoice No: 5001 (Harbour Foods) Invoice Batch No: 9 [ID_777]");
        // The receivables line carries no tax, so its ex-tax and inc-tax amounts are both 115.
        QVariantMap debit{{s("JournalDate"), QDate(2024, 6, 3)},
                          {s("Memo"), memo},
                          {s("AccountNumber"), 11300},
                          {s("DebitExTaxAmount"), 115.0},
                          {s("DebitIncTaxAmount"), 115.0},
                          {s("CreditExTaxAmount"), 0},
                          {s("CreditIncTaxAmount"), 0},
                          {s("TaxCode"), s("")},
                          {s("TaxAmount"), 0},
                          {s("Job"), s("")},
                          {s("CurrencyCode"), s("")},
                          {s("ExchangeRate"), 1}};
        // The credit starts as a copy of the debit and keeps its date and memo, so the two lines
        // form one entry: 100 ex tax plus 15 tax gives 115 inc tax, which balances the 115 debit.
        QVariantMap credit = debit;
        credit[s("AccountNumber")] = 41000;
        credit[s("DebitExTaxAmount")] = 0;
        credit[s("DebitIncTaxAmount")] = 0;
        credit[s("CreditExTaxAmount")] = 100.0;
        credit[s("CreditIncTaxAmount")] = 115.0;
        credit[s("TaxCode")] = s(c.taxCode);
        credit[s("TaxAmount")] = 15.0;
        // generalJournal(3) has no :GSTReporting placeholder, so only the other editions get that
        // value.
        if (c.edition != 3) {
            debit[s("GSTReporting")] = s("S");
            credit[s("GSTReporting")] = s("S");
        }
        EXPECT_EQ(link.exec(generalJournal(c.edition), debit), QString());
        EXPECT_EQ(link.exec(generalJournal(c.edition), credit), QString());
        EXPECT_TRUE(link.db().commit());

        // One purchase row spliced as a literal, with the edition's tax code: 10 ex tax, 11 inc
        // tax, 1 tax.
        const QString purchase =
            purchaseHead(c.edition) + QLatin1Char('\n') +
            s("('Acme Supplies','SUP001','77','2024-06-04','A-77',0,'A','Paper',61000,10,11,'") +
            s(c.taxCode) + s("',1,0,0,'',0,'Acme Supplies - 77','AUD',1)") + s("\n)");
        EXPECT_EQ(link.exec(purchase), QString());

        // The date is bound as a QDateTime rather than a QDate; the driver must still compare it
        // with the stored journal dates.
        const auto journals = link.select(s("Select Date,Memo from GeneralJournals where "
                                            "Date>=:JourDate"),
                                          {{s("JourDate"), QDateTime(QDate(2024, 6, 3), {})}});
        // Two lines were inserted but only one row comes back, because GeneralJournals holds
        // entries and their lines are stored in GeneralJournalLines.
        ASSERT_EQ(journals.size(), 1u);
        EXPECT_EQ(journals[0][0].toDate(), QDate(2024, 6, 3));
        EXPECT_EQ(journals[0][1].toString(), memo);
        // Debit first, then credit, by LineNumber; each line is stored with its tax-inclusive
        // amount and a Y or N debit flag.
        EXPECT_EQ(company.value(s("select group_concat(TaxInclusiveAmount || IsDebit, ',') "
                                  "from GeneralJournalLines order by LineNumber")),
                  s("115.0Y,115.0N"));
        // Purchase number '77' is stored padded to eight digits, and card SUP001 resolves to
        // record 4 in a fresh file.
        EXPECT_EQ(company.value(s("select PurchaseNumber || ' ' || CardRecordID from "
                                  "Purchases")),
                  s("00000077 4"));
    }
}

TEST(DriverParameters, SelectsTakeDateTextIntegerAndDoubleParameters) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.isOpen());
    ASSERT_TRUE(link.db().transaction());
    // A balanced pair dated 3 May 2024: 250 debited to 11100 and 250 credited to 11300, committed
    // together.
    EXPECT_EQ(link.exec(s(kTransactionJournal), journalLine(11100, 250.0, 0)), QString());
    EXPECT_EQ(link.exec(s(kTransactionJournal), journalLine(11300, 0, 250.0)), QString());
    ASSERT_TRUE(link.db().commit());

    struct SelectCase {
        const char* sql;
        QVariantMap values;
        std::size_t rows;
    };
    // Date cases: the same day matches and the next day does not; a date-time with 10:30 on 3 May
    // still matches the entry of that day. The remaining cases check that text, integer and double
    // parameters are accepted and filter rows.
    const SelectCase cases[] = {
        {"Select Date,Memo from GeneralJournals where Date>=:JourDate",
         {{s("JourDate"), QDate(2024, 5, 3)}},
         1},
        {"Select Date,Memo from GeneralJournals where Date>=:JourDate",
         {{s("JourDate"), QDate(2024, 5, 4)}},
         0},
        {"Select Date,Memo from GeneralJournals where Date>=:JourDate",
         {{s("JourDate"), QDateTime(QDate(1899, 12, 30), QTime(0, 0))}},
         1},
        {"Select Date,Memo from GeneralJournals where Date>=:JourDate",
         {{s("JourDate"), QDateTime(QDate(2024, 5, 3), QTime(10, 30))}},
         1},
        {"Select TaxCollectedAccountID,TaxPaidAccountID,TaxCode,TaxCodeDescription from "
         "TaxCodes where upper(TaxCodeTypeID)=:TT",
         {{s("TT"), s("GST")}},
         3},
        {"Select count(Name) as cnt from Customers where Name=:CN",
         {{s("CN"), s("harbour foods")}},
         1},
        {"select AccountNumber from Accounts where AccountID=:ID", {{s("ID"), 3}}, 1},
        {"select TaxCode from TaxCodes where Rate=:R", {{s("R"), 10.0}}, 2},
        {"select TermsID from Terms where TermsOfPaymentID=:TermsOfPaymentID",
         {{s("TermsOfPaymentID"), s("PPD")}},
         0},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(link.select(s(c.sql), c.values).size(), c.rows);
    }
    const auto journal = link.select(s("Select Date,Memo from GeneralJournals"));
    // Both the date type and the accented memo survive the round trip through the driver.
    EXPECT_EQ(journal.at(0).at(0).toDate(), QDate(2024, 5, 3));
    EXPECT_EQ(journal.at(0).at(1).toString(), kDepositMemo);
    const auto count = link.select(s("Select count(Name) as cnt from Customers where Name=:CN"),
                                   {{s("CN"), s("Harbour Foods")}});
    EXPECT_EQ(count[0][0].toInt(), 1);
    const auto account = link.select(s("select AccountNumber,AccountName from Accounts where "
                                       "((AccountTypeId='B') or (AccountTypeId='D')) and "
                                       "IsInactive='N' order by AccountNumber"));
    // The integer account 11100 written earlier appears here as "1-1100". Sixteen active accounts
    // of types B or D exist in a fresh file.
    EXPECT_EQ(account.front()[0].toString(), s("1-1100"));
    EXPECT_EQ(account.size(), 16u);
}

TEST(DriverTransactions, RowsBecomeRecordsOnlyAtASuccessfulCommit) {
    struct Line {
        int account;
        double debit;
        double credit;
        const char* memo;
    };
    // Close means the connection is destroyed while its transaction is still open.
    enum class End { Commit, Rollback, Close };
    struct TransactionCase {
        const char* name;
        std::vector<Line> lines;
        End end;
        bool commitSucceeds;
        const char* expectedJournals;
        const char* expectedError;
    };
    // Memo separates entries: in the cent case entry A is off by 0.01 while entry B balances, yet
    // the whole commit fails and nothing is kept. The message reports both totals with two
    // decimals.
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
            // The connection lives in an inner scope, so it is gone before the count below; in the
            // Close case its destructor closes the open transaction.
            QodbcConnection link(company.connectionString());
            ASSERT_TRUE(link.db().transaction());
            for (const Line& line : c.lines) {
                ASSERT_EQ(link.exec(s(kTransactionJournal), journalLine(line.account, line.debit,
                                                                        line.credit, s(line.memo))),
                          QString());
            }
            // A direct read during the transaction shows that held lines are not yet in the file.
            EXPECT_EQ(company.value(s("select count(*) from GeneralJournals")), s("0"))
                << "nothing is visible before the commit";
            if (c.end == End::Commit) {
                EXPECT_EQ(link.db().commit(), c.commitSucceeds);
                // Each succeeding case expects an empty error text, and every string contains the
                // empty string, so those cases accept any last error text.
                EXPECT_TRUE(link.db().lastError().text().contains(s(c.expectedError)))
                    << link.db().lastError().text().toStdString();
                if (!c.commitSucceeds) {
                    // A failed commit leaves the transaction open; rolling back drops the held
                    // lines.
                    link.db().rollback();
                }
            } else if (c.end == End::Rollback) {
                EXPECT_TRUE(link.db().rollback());
            }
        }
        EXPECT_EQ(journalCount(company), s(c.expectedJournals));
    }
}

// Without transaction() each statement commits on its own, so a single debit line is checked alone
// and refused.
TEST(DriverTransactions, WithAutocommitALoneLineDoesNotBalance) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    const QString error = link.exec(s(kTransactionJournal), journalLine(11100, 250.0, 0));
    EXPECT_TRUE(error.contains(s("does not balance"))) << error.toStdString();
    EXPECT_EQ(journalCount(company), s("0"));
}

TEST(DriverErrors, RefusedStatementsSayWhyAndLeaveNothing) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.db().transaction());
    // A valid one-line base that the error cases vary one field at a time; it is never executed as
    // it stands.
    QVariantMap withJob = journalLine(11100, 1.0, 0);
    // Takes the map by value and returns the changed copy, so withJob and the other bases stay
    // unchanged for the next case.
    auto with = [](QVariantMap values, const char* key, const QVariant& value) {
        values[s(key)] = value;
        return values;
    };
    // A line for generalJournal(0) whose tax code XYZ is not in the file.
    QVariantMap taxLine{{s("JournalDate"), QDate(2024, 6, 3)},
                        {s("Memo"), s("m")},
                        {s("GSTReporting"), s("S")},
                        {s("AccountNumber"), 41000},
                        {s("DebitExTaxAmount"), 0},
                        {s("DebitIncTaxAmount"), 0},
                        {s("CreditExTaxAmount"), 100.0},
                        {s("CreditIncTaxAmount"), 110.0},
                        {s("TaxCode"), s("XYZ")},
                        {s("TaxAmount"), 10.0},
                        {s("Job"), s("")},
                        {s("CurrencyCode"), s("")},
                        {s("ExchangeRate"), 1}};
    struct ErrorCase {
        const char* name;
        QString sql;
        QVariantMap values;
        const char* expected;
    };
    // Account numbers are bound as integers and reported in their formatted form, e.g. 10000 as
    // "1-0000". Header, inactive and unknown accounts all get the same message.
    const std::vector<ErrorCase> cases = {
        {"header account", s(kTransactionJournal), journalLine(10000, 1.0, 0),
         "Account number not found in list of postable accounts: 1-0000"},
        {"inactive account", s(kTransactionJournal), journalLine(11900, 1.0, 0),
         "Account number not found in list of postable accounts: 1-1900"},
        {"unknown account", s(kTransactionJournal), journalLine(19999, 1.0, 0),
         "Account number not found in list of postable accounts: 1-9999"},
        {"amount without account", s(kTransactionJournal),
         with(journalLine(0, 1.0, 0), "AccountNumber", QVariant(QMetaType(QMetaType::Int))),
         "A non-zero amount requires an account"},
        {"unknown tax code", generalJournal(0), taxLine, "Tax code not found: XYZ"},
        {"header job", s(kTransactionJournal), with(withJob, "Job", s("HQ")),
         "Job not found in list of detail jobs: HQ"},
        {"inactive job", s(kTransactionJournal), with(withJob, "Job", s("J900")),
         "Job not found in list of detail jobs: J900"},
        {"unknown job", s(kTransactionJournal), with(withJob, "Job", s("NOPE")),
         "Job not found in list of detail jobs: NOPE"},
        {"unknown currency", s(kTransactionJournal), with(withJob, "CurrencyCode", s("ZZZ")),
         "Currency code not found: ZZZ"},
        {"text that is no date", s(kTransactionJournal), with(withJob, "JournalDate", s("soon")),
         "Invalid date 'soon'"},
        {"update",
         s("update Accounts set AccountName = 'x'"),
         {},
         "UPDATE statements are not supported"},
        {"delete", s("delete from GeneralJournals"), {}, "DELETE statements are not supported"},
        {"create", s("create table T (a int)"), {}, "CREATE statements are not supported"},
        {"insert into a MYOB table",
         s("insert into Accounts (AccountNumber, AccountName) values ('1-5555', 'x')"),
         {},
         "The table Accounts is read only"},
        {"unknown import table",
         s("insert into Import_Sales (A) values (1)"),
         {},
         "The import table Import_Sales was not found"},
        {"unknown column",
         s("insert into Import_Transaction_Journals (JournalDate, Colour) values "
           "('2024-01-01', 'red')"),
         {},
         "Column Colour is not a column of Import_Transaction_Journals"},
        {"missing value",
         s("insert into Import_Transaction_Journals (JournalDate, Memo, AccountNumber) values "
           "('2024-01-01', 'm', )"),
         {},
         "Syntax error in INSERT statement: expected a value but found )"},
        {"driver's own tables",
         s("select * from odbcmyob_users"),
         {},
         "Only selects on MYOB's tables"},
        {"unknown table in a select", s("select * from Invoices"), {}, "no such table: Invoices"},
        {"two statements", s("select 1; select 2"), {}, "Only one statement"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = link.exec(c.sql, c.values);
        EXPECT_TRUE(error.contains(s(c.expected))) << error.toStdString();
        // Every refusal, whether it comes from validation, parsing or the table lookup, must carry
        // the driver's bracketed prefix.
        EXPECT_TRUE(error.contains(s("[MYOB ODBC]"))) << error.toStdString();
    }
    // Nothing of the refused statements was held for the commit.
    EXPECT_TRUE(link.db().commit()) << link.db().lastError().text().toStdString();
    EXPECT_EQ(journalCount(company), s("0"));
    EXPECT_EQ(company.value(s("select count(*) from Accounts where AccountName = 'x'")), s("0"));

    // A second connection to the same file, differing only in its access type, refuses every
    // insert.
    QodbcConnection readOnly(company.connectionString().replace(s("ACCESS_TYPE=READ_WRITE"),
                                                                s("ACCESS_TYPE=READ_ONLY")));
    const QString refused = readOnly.exec(s(kTransactionJournal), journalLine(11100, 1.0, 0));
    EXPECT_TRUE(refused.contains(s("opened read only"))) << refused.toStdString();
}

QString purchaseRows(const QString& date, const QString& number = s("123")) {
    // Three rows of one purchase. Quotes are doubled inside the text; the continuation rows leave
    // name, card and number empty. Totals: ex tax 100 + 50 + 25.5 = 175.5 and tax 10 + 5 + 0 = 15.
    // The date text is inserted as given.
    return purchaseHead(0) + QLatin1Char('\n') + s("('O''Brien Plumbing','SUP002','") + number +
           s("','") + date +
           s("','INV-77',0,'A','Pipe fittings',51000,100,110,'GST',10,0,0,'',0,"
             "'O''Brien Plumbing - ") +
           number + s("','AUD',1)\n") +
           s(",('','','','','',0,'','Labour',51000,50,55,'GST',5,0,0,'',0,"
             "'O''Brien Plumbing - ") +
           number + s("','AUD',1)\n") +
           s(",('','','','','',0,'','Call out fee',62000,25.5,25.5,'FRE',0,0,0,'',0,"
             "'O''Brien Plumbing - ") +
           number + s("','AUD',1)\n)");
}

TEST(DriverPurchases, TheMultiRowStatementBecomesOnePurchase) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.db().transaction());
    ASSERT_EQ(link.exec(purchaseRows(s("2024-06-01"))), QString());
    ASSERT_TRUE(link.db().commit());

    const auto purchases = link.select(s("Select PurchaseNumber,PurchaseDate, CardRecordID from "
                                         "Purchases\nwhere PurchaseDate>=:PurchaseDate"),
                                       {{s("PurchaseDate"), QDateTime(QDate(1899, 12, 30), {})}});
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_EQ(purchases[0][0].toString(), s("00000123"));
    EXPECT_EQ(purchases[0][1].toDate(), QDate(2024, 6, 1));
    // SUP002 resolves to card record 5 in a fresh file.
    EXPECT_EQ(purchases[0][2].toInt(), 5);
    // TotalLines is the ex-tax sum 175.5, the doubled quote in the memo is read back as one, and
    // SupplierInvoiceNumber comes from the SuppliersNumber column.
    EXPECT_EQ(company.value(s("select Memo || '|' || TotalLines || '|' || TotalTax || '|' || "
                              "SupplierInvoiceNumber from Purchases")),
              s("O'Brien Plumbing - 123|175.5|15.0|INV-77"));
    EXPECT_EQ(company.value(s("select group_concat(Description, ',') from ServicePurchaseLines "
                              "order by LineNumber")),
              s("Pipe fittings,Labour,Call out fee"));
}

TEST(DriverPurchases, PurchaseDateTextFollowsTheLocalesOrder) {
    struct DateCase {
        const char* locale;
        const char* text;
    };
    // Each text means 1 June 2024 in its locale's order: day first under en_AU and en_GB, month
    // first under en_US; the C locale takes ISO and "1 Jun 2024".
    const DateCase cases[] = {
        {"C.UTF-8", "2024-06-01"},     {"C.UTF-8", "1 Jun 2024"},   {"en_AU.UTF-8", "1/06/2024"},
        {"en_GB.UTF-8", "01.06.2024"}, {"en_US.UTF-8", "6/1/2024"},
    };
    // setenv changes the whole process, so LC_ALL is restored afterwards. The getenv result is
    // copied first because a later setenv may invalidate that pointer.
    const char* saved = std::getenv("LC_ALL");
    const std::optional<std::string> previous =
        saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        DriverCompanyFile company;
        QodbcConnection link(company.connectionString());
        // The locale is set after the connection opens, so the date is read under the locale
        // current when the statement runs.
        setenv("LC_ALL", c.locale, 1);
        const QString error = link.exec(purchaseRows(s(c.text)));
        EXPECT_EQ(error, QString());
        // Whichever text was sent, the file stores the ISO date.
        EXPECT_EQ(company.value(s("select PurchaseDate from Purchases")), s("2024-06-01"));
    }
    if (previous) {
        setenv("LC_ALL", previous->c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

TEST(DriverPurchases, CardsAreFoundByIdOrByNameAndRefusedWhenMissing) {
    struct CardCase {
        const char* values;
        const char* expectedError; // empty: taken
        const char* expectedCard;
    };
    // Cases: '*None' is matched by name (Bayside Stationery, record 6); SUP001 is matched by id
    // (record 4); an unknown name is refused; the single quote in O'Brien ends the text early; an
    // empty value between commas; and header account 10000.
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
            link.exec(purchaseHead(0) + QLatin1Char('\n') + s(c.values) + s("\n)"));
        // An empty expected error means the row must be accepted.
        if (*c.expectedError == '\0') {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(company.value(s("select CardRecordID from Purchases")), s(c.expectedCard));
        } else {
            EXPECT_TRUE(error.contains(s(c.expectedError))) << error.toStdString();
            // A refused purchase leaves no row at all in Purchases.
            EXPECT_EQ(company.value(s("select count(*) from Purchases")), s("0"));
        }
    }
    // A memo written bare keeps its digits as written.
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    // The second case sends its memo 000201 without quotes; it must still be stored as written,
    // not as the number 201.
    ASSERT_EQ(link.exec(purchaseHead(0) + QLatin1Char('\n') + s(cases[1].values) + s("\n)")),
              QString());
    EXPECT_EQ(company.value(s("select Memo from Purchases")), s("000201"));
}

TEST(DriverSupplierCards, CardsAreCreatedOrUpdatedByCardId) {
    DriverCompanyFile company;
    QodbcConnection link(company.connectionString());
    ASSERT_TRUE(link.db().transaction());
    // New cards without a card id, one named twice in the transaction; an update of SUP001.
    EXPECT_EQ(
        link.exec(supplierCard(0), cardValues(s("Harbour Plumbing"), s("*None"), s("Hobart"))),
        QString());
    // A second '*None' card with the same name within the transaction is matched by name, so it
    // updates the new card, whose city ends as Launceston, rather than adding another.
    EXPECT_EQ(
        link.exec(supplierCard(0), cardValues(s("Harbour Plumbing"), s("*None"), s("Launceston"))),
        QString());
    // SUP001 already exists, and with UPDATE_DUPLICATES and IDENTIFY_BY=CARD_ID in the default
    // string it is updated, including its name.
    EXPECT_EQ(
        link.exec(supplierCard(0), cardValues(s("Acme Supplies Pty"), s("SUP001"), s("Geelong"))),
        QString());
    // Three suppliers before the commit: the file's existing cards only, as the new card appears
    // only after commit.
    EXPECT_EQ(company.value(s("select count(*) from Suppliers")), s("3"));
    ASSERT_TRUE(link.db().commit());

    const auto cards = link.select(s("Select Name,CardIdentification,CardRecordID from Suppliers "
                                     "order by CardRecordID"));
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0][0].toString(), s("Acme Supplies Pty"));
    EXPECT_EQ(cards[0][1].toString(), s("SUP001"));
    EXPECT_EQ(cards[3][0].toString(), s("Harbour Plumbing"));
    EXPECT_EQ(cards[3][1].toString(), s("*None"));
    EXPECT_EQ(cards[3][2].toInt(), 7) << "card record ids continue after the customers' too";
    EXPECT_EQ(company.value(s("select City from Address where CardRecordID = 4 and Location = 1")),
              s("Geelong"));
    EXPECT_EQ(company.value(s("select City from Address where CardRecordID = 7 and Location = 1")),
              s("Launceston"));
    // PaymentIsDue 2 with BalanceDueDays 30 is expected to come out as the terms "GDAYS 30".
    EXPECT_EQ(company.value(s("select t.TermsOfPaymentID || ' ' || t.BalanceDueDays from Terms t "
                              "join Suppliers s on s.TermsID = t.TermsID where "
                              "s.CardRecordID = 7")),
              s("GDAYS 30"));
    // The card's AccountNumber value is stored as its bank account number.
    EXPECT_EQ(company.value(s("select BankAccountNumber from Suppliers where CardRecordID = 7")),
              s("062000 12345678"));
}

TEST(DriverSupplierCards, DuplicatesAreRefusedWithoutUpdateDuplicatesAndBankColumnsByEdition) {
    DriverCompanyFile company;
    // An empty extra leaves out INSERT_TYPE=UPDATE_DUPLICATES, so an existing card id is refused
    // instead of updated.
    QodbcConnection strict(company.connectionString(QString(), s("Administrator"), QString()));
    const QString error = strict.exec(supplierCard(0), cardValues(s("Acme"), s("SUP001"), s("X")));
    EXPECT_TRUE(error.contains(s("The card SUP001 already exists"))) << error.toStdString();

    DriverCompanyFile edition3(3);
    QodbcConnection link(edition3.connectionString());
    EXPECT_EQ(link.exec(supplierCard(3), cardValues(s("New Co"), s("NEW01"), s("X"), 3)),
              QString());
    // The edition 0 statement names the bank columns, which edition 3's Import_Supplier_Cards
    // lacks.
    const QString refused = link.exec(supplierCard(0), cardValues(s("New Co"), s("NEW01"), s("X")));
    EXPECT_TRUE(
        refused.contains(s("Column AccountNumber is not a column of Import_Supplier_Cards")))
        << refused.toStdString();
}

TEST(DriverFaults, InjectedFaultsFailTheirStatementOrCommitAndLeaveNothing) {
    DriverCompanyFile company;
    // Faults are seeded directly before connecting; Nth 2 makes the second insert and the second
    // commit fail.
    company.execute(s("insert into odbcmyob_faults (Kind, Nth, Message) values "
                      "('insert', 2, 'Simulated lost connection'), "
                      "('commit', 2, 'Simulated disk full')"));
    QodbcConnection link(company.connectionString());
    // Transaction 1: the second insert fails; the link rolls back.
    ASSERT_TRUE(link.db().transaction());
    EXPECT_EQ(link.exec(s(kTransactionJournal), journalLine(11100, 9.0, 0)), QString());
    // This is insert 2 and fails; the first line is held and dropped by the rollback.
    const QString insertError = link.exec(s(kTransactionJournal), journalLine(11300, 0, 9.0));
    EXPECT_TRUE(insertError.contains(s("Simulated lost connection"))) << insertError.toStdString();
    EXPECT_TRUE(link.db().rollback());
    // Transaction 2 commits (commit 1); transaction 3 fails at its commit (commit 2).
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(link.db().transaction());
        EXPECT_EQ(link.exec(s(kTransactionJournal), journalLine(11100, 9.0, 0)), QString());
        EXPECT_EQ(link.exec(s(kTransactionJournal), journalLine(11300, 0, 9.0)), QString());
        // Round 0 makes commit 1 and succeeds; round 1 runs inserts 3 and 4 without trouble and
        // fails at commit 2. One journal remains.
        EXPECT_EQ(link.db().commit(), round == 0);
        if (round == 1) {
            EXPECT_TRUE(link.db().lastError().text().contains(s("Simulated disk full")));
            link.db().rollback();
        }
    }
    EXPECT_EQ(journalCount(company), s("1"));

    // Every statement of a new connection fails while the variable says so.
    setenv("ODBCMYOB_FAIL_STATEMENT", "0:Simulated driver failure", 1);
    // The variable is removed right after the connection is made, yet its statements still fail,
    // so the setting takes effect when the connection opens.
    QodbcConnection failing(company.connectionString());
    unsetenv("ODBCMYOB_FAIL_STATEMENT");
    EXPECT_TRUE(
        failing.exec(s("select count(*) from Accounts")).contains(s("Simulated driver failure")));
}

} // namespace
} // namespace tervano::test
