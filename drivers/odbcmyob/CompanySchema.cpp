/*
 * Lays out a new company file. It creates the driver's internal tables, the accounting tables, one
 * of two tax-code tables chosen by edition, and one empty table per import table. It then fills
 * the payment-terms and currency reference rows. createSchema must run before insertReferenceData,
 * which inserts into tables the former creates; createCompanyFile calls them in that order inside
 * its transaction. Case-insensitive collations on codes and names make lookups and uniqueness
 * checks ignore letter case.
 */
#include "CompanyFile.h"
#include "ImportTables.h"

namespace odbcmyob {

namespace {

// The driver's own tables. Their names start with odbcmyob_, which the driver hides from
// listings and refuses in statements.
const char* const kInternalTables = R"(
create table odbcmyob_company (Key text primary key, Value text);
create table odbcmyob_users (UserID text primary key collate nocase, Salt text not null,
    PasswordHash text not null);
create table odbcmyob_faults (FaultID integer primary key, Kind text not null collate nocase,
    Nth integer not null default 1, Message text not null);
)";

// MYOB's tables as the link reads them. Names, codes and card fields compare without regard
// to letter case, as MYOB's own searches do.
const char* const kMYOBTables = R"(
create table DataFileInformation (CompanyName varchar(40) not null, Address varchar(255),
    PhoneNumber varchar(21), FaxNumber varchar(21), EmailAddress varchar(255),
    SalesTaxNumber varchar(14), LastMonthInFinancialYear integer not null default 6);
create table Currency (CurrencyID integer primary key, CurrencyCode varchar(3) not null unique
    collate nocase, CurrencyName varchar(30), ExchangeRate double not null default 1,
    IsLocal varchar(1) not null default 'N');
create table Accounts (AccountID integer primary key, AccountNumber varchar(6) not null unique,
    AccountName varchar(30) not null collate nocase, AccountTypeID varchar(1) not null,
    AccountClassificationID varchar(4), AccountLevel integer not null default 1,
    ParentAccountID integer not null default 0, IsInactive varchar(1) not null default 'N',
    TaxCodeID integer not null default 0, CurrencyID integer not null default 0);
create table Jobs (JobID integer primary key, JobNumber varchar(15) not null unique
    collate nocase, JobName varchar(30) collate nocase, IsHeader varchar(1) not null default 'N',
    IsInactive varchar(1) not null default 'N', ParentJobID integer not null default 0,
    Description varchar(255));
create table TermsofPayment (TermsofPaymentID varchar(6) primary key collate nocase,
    Description varchar(30), PaymentIsDue integer not null);
create table Terms (TermsID integer primary key, TermsOfPaymentID varchar(6) not null
    collate nocase, DiscountDays integer not null default 0, BalanceDueDays integer not null
    default 0, PercentDiscount double not null default 0, PercentMonthlyCharge double not null
    default 0);
create table Customers (CardRecordID integer primary key, CardIdentification varchar(15)
    not null default '*None' collate nocase, Name varchar(52) not null collate nocase,
    LastName varchar(50) collate nocase, FirstName varchar(20) collate nocase,
    IsIndividual varchar(1) not null default 'N', IsInactive varchar(1) not null default 'N',
    CurrencyID integer not null default 0, TermsID integer not null default 0,
    Notes varchar(255));
create table Suppliers (CardRecordID integer primary key, CardIdentification varchar(15)
    not null default '*None' collate nocase, Name varchar(52) not null collate nocase,
    LastName varchar(50) collate nocase, FirstName varchar(20) collate nocase,
    IsIndividual varchar(1) not null default 'N', IsInactive varchar(1) not null default 'N',
    CurrencyID integer not null default 0, TermsID integer not null default 0,
    BankAccountNumber varchar(20), BankAccountName varchar(32), Notes varchar(255));
create table Address (AddressID integer primary key, CardRecordID integer not null,
    Location integer not null, Line1 varchar(255), Line2 varchar(255), Line3 varchar(255),
    City varchar(255), State varchar(255), Postcode varchar(255), Country varchar(255),
    Phone1 varchar(255), Phone2 varchar(255), Fax varchar(255), Email varchar(255),
    WWW varchar(255), ContactName varchar(255));
create table GeneralJournals (GeneralJournalID integer primary key,
    GeneralJournalNumber varchar(8) not null, Date date not null, Memo varchar(255),
    ReportingMethod varchar(1), IsTaxInclusive varchar(1) not null default 'N',
    CurrencyID integer not null default 0, TransactionExchangeRate double not null default 1,
    ImportTable varchar(40));
create table GeneralJournalLines (GeneralJournalLineID integer primary key,
    GeneralJournalID integer not null, LineNumber integer not null, AccountID integer not null,
    Memo varchar(255), TaxExclusiveAmount double not null, TaxInclusiveAmount double not null,
    IsDebit varchar(1) not null, JobID integer not null default 0,
    TaxCodeID integer not null default 0, TaxAmount double not null default 0);
create table Purchases (PurchaseID integer primary key, CardRecordID integer not null,
    PurchaseNumber varchar(8) not null, PurchaseDate date not null,
    SupplierInvoiceNumber varchar(20), PurchaseType varchar(1) not null default 'S',
    PurchaseStatusID varchar(1) not null default 'O', IsTaxInclusive varchar(1) not null
    default 'N', DeliveryStatus varchar(1), TotalLines double not null default 0,
    TaxExclusiveFreight double not null default 0, TaxInclusiveFreight double not null
    default 0, FreightTaxCodeID integer not null default 0, TotalTax double not null default 0,
    TotalPaid double not null default 0, OutstandingBalance double not null default 0,
    Memo varchar(255), Comment varchar(255), CurrencyID integer not null default 0,
    TransactionExchangeRate double not null default 1);
create table ServicePurchaseLines (ServicePurchaseLineID integer primary key,
    PurchaseID integer not null, LineNumber integer not null, Description varchar(255),
    AccountID integer not null default 0, TaxExclusiveAmount double not null default 0,
    TaxInclusiveAmount double not null default 0, TaxAmount double not null default 0,
    TaxCodeID integer not null default 0, JobID integer not null default 0);
)";

// Tax codes for every edition except 2. TaxCode is unique without regard to case, so GST and gst
// cannot both exist.
const char* const kGstCodes = R"(
create table TaxCodes (TaxCodeID integer primary key, TaxCode varchar(3) not null unique
    collate nocase, TaxCodeDescription varchar(30), TaxCodeTypeID varchar(3) not null,
    Rate double not null default 0, TaxCollectedAccountID integer not null default 0,
    TaxPaidAccountID integer not null default 0);
)";

// Edition 2's counterpart, with the same columns under VAT names. Only one of the two tables
// exists in any file.
const char* const kVatCodes = R"(
create table VATCodes (VATCodeID integer primary key, VATCode varchar(3) not null unique
    collate nocase, VATCodeDescription varchar(30), VATCodeTypeID varchar(3) not null,
    Rate double not null default 0, VATCollectedAccountID integer not null default 0,
    VATPaidAccountID integer not null default 0);
)";

} // namespace

// Runs the statements in order. If a step throws, createCompanyFile deletes the partly built file.
void createSchema(SqliteDb& db, int edition) {
    // The internal tables come first. openCompanyFile later recognises a company file by
    // odbcmyob_company alone.
    db.exec(kInternalTables);
    db.exec(kMYOBTables);
    db.exec(edition == 2 ? kVatCodes : kGstCodes);
    // Import tables exist in the file so that listings show them with their columns; rows
    // inserted through the driver never land in them but become MYOB records at commit.
    for (const ImportTable& table : importTables(edition)) {
        // Builds one create statement per import table from its column list. For example, columns
        // A and B give "create table T (A typeA, B typeB)", with each type text taken from
        // declaredType.
        std::string sql = "create table " + table.name + " (";
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            // The ", " separator goes before every column but the first.
            sql +=
                (i > 0 ? ", " : "") + table.columns[i].name + " " + declaredType(table.columns[i]);
        }
        db.exec(sql + ")");
    }
}

// Inserts the rows every edition shares: six payment terms numbered 0 to 5 by PaymentIsDue, and
// five currencies all first marked not local. AUD's rate is 1.
void insertReferenceData(SqliteDb& db, int edition) {
    db.exec(R"(
insert into TermsofPayment (TermsofPaymentID, Description, PaymentIsDue) values
    ('COD', 'C.O.D.', 0), ('PPD', 'Prepaid', 1), ('GDAYS', 'In a given # of days', 2),
    ('DOM', 'On a day of the month', 3), ('EOMD', '# of days after EOM', 4),
    ('DEOM', 'Day of month after EOM', 5);
insert into Currency (CurrencyCode, CurrencyName, ExchangeRate, IsLocal) values
    ('AUD', 'Australian Dollar', 1, 'N'), ('NZD', 'New Zealand Dollar', 1.08, 'N'),
    ('USD', 'US Dollar', 0.66, 'N'), ('GBP', 'Pound Sterling', 0.52, 'N'),
    ('EUR', 'Euro', 0.61, 'N');
)");
    // Exactly one currency then becomes local. For edition 2 it is GBP, whose rate of 0.52 is also
    // set to 1; otherwise it is AUD, whose rate is already 1. The local code matches the
    // LocalCurrency setting that createCompanyFile writes.
    db.exec(edition == 2 ? "update Currency set IsLocal = 'Y', ExchangeRate = 1 where "
                           "CurrencyCode = 'GBP'"
                         : "update Currency set IsLocal = 'Y' where CurrencyCode = 'AUD'");
}

} // namespace odbcmyob
