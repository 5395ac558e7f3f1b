/*
 * Fills a company database with a fixed demo set: a chart of accounts, jobs, payment terms,
 * customer and supplier cards with addresses, then tax codes for one of three editions.
 * insertDemoData runs the shared block with the edition's tax word put in for %1, then runs that
 * edition's tax codes. The accounts go in first because the tax codes name AccountIDs 11 and 12 as
 * their collected and paid accounts. Customers and suppliers share one CardRecordID sequence (1 to
 * 6), which the Address rows refer to.
 */
#include "CompanyFile.h"

namespace odbcmyob {

namespace {

// A small chart of accounts: headers ('H') over detail ('D') and bank ('B') accounts, one
// inactive detail account, and an account name with an apostrophe.
const char* const kAccounts = R"(
insert into Accounts (AccountID, AccountNumber, AccountName, AccountTypeID,
    AccountClassificationID, AccountLevel, ParentAccountID, IsInactive) values
    (1, '1-0000', 'Assets', 'H', 'Asset', 1, 0, 'N'),
    (2, '1-1000', 'Current Assets', 'H', 'Asset', 2, 1, 'N'),
    (3, '1-1100', 'Business Bank Account', 'B', 'Asset', 3, 2, 'N'),
    (4, '1-1200', 'Undeposited Funds', 'D', 'Asset', 3, 2, 'N'),
    (5, '1-1300', 'Trade Debtors', 'D', 'Asset', 3, 2, 'N'),
    (6, '1-1400', 'Inventory', 'D', 'Asset', 3, 2, 'N'),
    (7, '1-1900', 'Old Clearing Account', 'D', 'Asset', 3, 2, 'Y'),
    (8, '2-0000', 'Liabilities', 'H', 'Liab', 1, 0, 'N'),
    (9, '2-1000', 'Current Liabilities', 'H', 'Liab', 2, 8, 'N'),
    (10, '2-1200', 'Trade Creditors', 'D', 'Liab', 3, 9, 'N'),
    (11, '2-1310', '%1 Collected', 'D', 'Liab', 3, 9, 'N'),
    (12, '2-1330', '%1 Paid', 'D', 'Liab', 3, 9, 'N'),
    (13, '3-0000', 'Equity', 'H', 'Eqty', 1, 0, 'N'),
    (14, '3-1000', 'Owner''s Capital', 'D', 'Eqty', 2, 13, 'N'),
    (15, '4-0000', 'Income', 'H', 'Inc', 1, 0, 'N'),
    (16, '4-1000', 'Sales', 'D', 'Inc', 2, 15, 'N'),
    (17, '4-2000', 'Freight Income', 'D', 'Inc', 2, 15, 'N'),
    (18, '5-0000', 'Cost of Sales', 'H', 'CoS', 1, 0, 'N'),
    (19, '5-1000', 'Purchases', 'D', 'CoS', 2, 18, 'N'),
    (20, '5-2000', 'Freight Paid', 'D', 'CoS', 2, 18, 'N'),
    (21, '6-0000', 'Expenses', 'H', 'Exp', 1, 0, 'N'),
    (22, '6-1000', 'Office Supplies', 'D', 'Exp', 2, 21, 'N'),
    (23, '6-2000', 'Rent', 'D', 'Exp', 2, 21, 'N'),
    (24, '8-0000', 'Other Income', 'H', 'OInc', 1, 0, 'N'),
    (25, '8-1000', 'Interest Income', 'D', 'OInc', 2, 24, 'N'),
    (26, '9-0000', 'Other Expenses', 'H', 'OExp', 1, 0, 'N'),
    (27, '9-1000', 'Bank Charges', 'D', 'OExp', 2, 26, 'N');
insert into Jobs (JobID, JobNumber, JobName, IsHeader, IsInactive, ParentJobID) values
    (1, 'HQ', 'Head Office Jobs', 'Y', 'N', 0),
    (2, 'J100', 'Shop Fit-out', 'N', 'N', 1),
    (3, 'J200', 'Maintenance', 'N', 'N', 1),
    (4, 'J900', 'Closed Job', 'N', 'Y', 1);
insert into Terms (TermsID, TermsOfPaymentID, DiscountDays, BalanceDueDays, PercentDiscount)
    values (1, 'COD', 0, 0, 0), (2, 'GDAYS', 0, 30, 0), (3, 'DOM', 0, 31, 0),
    (4, 'EOMD', 0, 30, 0), (5, 'DEOM', 0, 20, 0), (6, 'GDAYS', 7, 14, 2.5),
    (7, 'GDAYS', 0, 30, 0), (8, 'DEOM', 0, 31, 0), (9, 'COD', 0, 0, 0), (10, 'GDAYS', 0, 14, 0);
insert into Customers (CardRecordID, CardIdentification, Name, LastName, TermsID) values
    (1, 'CUS001', 'Harbour Foods', 'Harbour Foods', 6),
    (2, 'CUS002', 'Smith Ltd', 'Smith Ltd', 9),
    (3, '*None', 'Corner Cafe', 'Corner Cafe', 10);
insert into Suppliers (CardRecordID, CardIdentification, Name, LastName, TermsID,
    BankAccountNumber, BankAccountName) values
    (4, 'SUP001', 'Acme Supplies', 'Acme Supplies', 7, '012345678', 'Acme Supplies Pty'),
    (5, 'SUP002', 'O''Brien Plumbing', 'O''Brien Plumbing', 8, '', ''),
    (6, '*None', 'Bayside Stationery', 'Bayside Stationery', 2, '', '');
insert into Address (CardRecordID, Location, Line1, City, State, Postcode, Country, Phone1)
    values (1, 1, '1 Wharf Road', 'Sydney', 'NSW', '2000', 'Australia', '02 9000 0001'),
    (4, 1, '12 Industrial Way', 'Melbourne', 'VIC', '3000', 'Australia', '03 9000 0004'),
    (5, 1, '3 Pipe Street', 'Brisbane', 'QLD', '4000', 'Australia', '07 3000 0005');
)";

// Tax codes with both accounts, and one ("N-T", of a non-GST type so that the link's tax
// account check passes on the demo file) without either.
const char* const kGstCodes = R"(
insert into TaxCodes (TaxCode, TaxCodeDescription, TaxCodeTypeID, Rate,
    TaxCollectedAccountID, TaxPaidAccountID) values
    ('GST', 'Goods & Services Tax', 'GST', 10, 11, 12),
    ('FRE', 'GST Free', 'GST', 0, 11, 12),
    ('CAP', 'Capital Acquisitions', 'GST', 10, 11, 12),
    ('N-T', 'Not Reportable', 'NTR', 0, 0, 0);
)";

// VAT edition (2): S and Z link to the same two tax accounts, while E is exempt and, like N-T,
// links to none.
const char* const kVatCodes = R"(
insert into VATCodes (VATCode, VATCodeDescription, VATCodeTypeID, Rate, VATCollectedAccountID,
    VATPaidAccountID) values
    ('S', 'Standard Rate', 'VAT', 20, 11, 12),
    ('Z', 'Zero Rated', 'VAT', 0, 11, 12),
    ('E', 'Exempt', 'EXE', 0, 0, 0),
    ('N-T', 'Not Reportable', 'NTR', 0, 0, 0);
)";

// Sales tax edition (3): one taxable code at 7.5 and a not-taxable code, written into TaxCodes
// like the GST set.
const char* const kSalesTaxCodes = R"(
insert into TaxCodes (TaxCode, TaxCodeDescription, TaxCodeTypeID, Rate,
    TaxCollectedAccountID, TaxPaidAccountID) values
    ('TAX', 'Sales Tax', 'SAL', 7.5, 11, 12),
    ('N-T', 'Not Taxable', 'NTR', 0, 0, 0);
)";

// Replaces every occurrence of marker in a copy of text.
std::string replaced(std::string text, const std::string& marker, const std::string& value) {
    // The search resumes after the inserted value, so a value that itself contains the marker is
    // not expanded again. For example, '%1 Collected' with "GST" becomes 'GST Collected', and the
    // next search starts after "GST".
    for (auto pos = text.find(marker); pos != std::string::npos;
         pos = text.find(marker, pos + value.size())) {
        text.replace(pos, marker.size(), value);
    }
    return text;
}

} // namespace

void insertDemoData(SqliteDb& db, int edition) {
    // Edition 2 is VAT, edition 3 is sales tax, and any other number falls back to GST. This word
    // names accounts 11 and 12, e.g. 'VAT Paid'.
    const std::string tax = edition == 2 ? "VAT" : edition == 3 ? "Sales Tax" : "GST";
    db.exec(replaced(kAccounts, "%1", tax));
    // The same edition test picks the tax code block, so the account names and the codes always
    // belong to one edition.
    db.exec(edition == 2 ? kVatCodes : edition == 3 ? kSalesTaxCodes : kGstCodes);
}

} // namespace odbcmyob
