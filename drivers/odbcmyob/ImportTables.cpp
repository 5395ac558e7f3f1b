/*
 * Builds the column lists of the four import tables a company file offers, giving each column its
 * role, type and text limit, and names the tax and freight columns by edition so one role can
 * carry GST, VAT or plain tax wording. importTables puts the tables together in a fixed order:
 * transaction journals, general (or nominal) journals, service purchases and supplier cards.
 * ImportTable::column finds a column by name without regard to letter case. declaredType turns a
 * column's type into the SQL type name that a column listing shows.
 */
#include "ImportTables.h"

#include "Text.h"
#include "TextLimits.h"

namespace odbcmyob {

// Scans the columns in declaration order and returns the first whose name matches ignoring case;
// returns nullptr when the name is not a column of this table.
const ImportColumn* ImportTable::column(const std::string& columnName) const {
    for (const ImportColumn& c : columns) {
        if (equalsNoCase(c.name, columnName)) {
            return &c;
        }
    }
    return nullptr;
}

// Text columns get a VARCHAR sized by maxLength; for example, a text column with a limit of 30
// gives "VARCHAR(30)".
std::string declaredType(const ImportColumn& column) {
    switch (column.type) {
    case ColumnType::Date:
        return "DATE";
    case ColumnType::Amount:
        return "DOUBLE";
    case ColumnType::Integer:
        return "INTEGER";
    case ColumnType::Text:
        // Breaks rather than returns, so text columns reach the VARCHAR line after the switch.
        break;
    }
    return "VARCHAR(" + integerText(static_cast<std::int64_t>(column.maxLength)) + ")";
}

namespace {

using T = ColumnType;

// Builds a column that is not an address column, so location is 0 and addressField is empty; only
// text columns get a length limit, taken from importTextLimit for the role, and the others keep 0.
ImportColumn col(std::string name, Role role, ColumnType type) {
    return ImportColumn{
        std::move(name), role, type, 0, {}, type == ColumnType::Text ? importTextLimit(role) : 0};
}

// Tax column names differ by edition: GST (0, 1), VAT (2), Tax (3).
struct TaxNames {
    std::string reporting; // empty: no reporting column
    std::string exPart;    // "Tax" or "VAT" inside DebitExTaxAmount and the like
    std::string code;
    std::string amount;
    std::string freight; // "Freight" or "Carriage"
    std::string freightAmount;
};

// Editions 0 and 1 differ only in the reporting column's name, and edition 2 switches to VAT and
// Carriage wording. Any other number, 3 included, falls to the default, which has no reporting
// column. For example, edition 2's exPart "VAT" yields "DebitExVATAmount" in generalJournals.
TaxNames taxNames(int edition) {
    switch (edition) {
    case 0:
        return {"GSTReporting", "Tax", "TaxCode", "GSTAmount", "Freight", "FreightGSTAmount"};
    case 1:
        return {"GSTBASReporting", "Tax", "TaxCode", "GSTAmount", "Freight", "FreightGSTAmount"};
    case 2:
        return {"VATReporting", "VAT", "VATCode", "VATAmount", "Carriage", "CarriageVATAmount"};
    default:
        return {"", "Tax", "TaxCode", "TaxAmount", "Freight", "FreightTaxAmount"};
    }
}

// The column set is the same in every edition and has no tax or reporting columns; DebitAmount and
// CreditAmount carry the roles DebitEx and CreditEx.
ImportTable transactionJournals() {
    return {"Import_Transaction_Journals",
            ImportKind::TransactionJournal,
            {col("JournalNumber", Role::JournalNumber, T::Text),
             col("JournalDate", Role::JournalDate, T::Date), col("Memo", Role::Memo, T::Text),
             col("AccountNumber", Role::AccountNumber, T::Text),
             col("DebitAmount", Role::DebitEx, T::Amount),
             col("CreditAmount", Role::CreditEx, T::Amount), col("Job", Role::Job, T::Text),
             col("AllocationMemo", Role::AllocationMemo, T::Text),
             col("CurrencyCode", Role::CurrencyCode, T::Text),
             col("ExchangeRate", Role::ExchangeRate, T::Amount)}};
}

ImportTable generalJournals(int edition) {
    const TaxNames n = taxNames(edition);
    // Edition 2 names the table Import_Nominal_Journals, but its kind stays GeneralJournal, so
    // both names are handled as one kind.
    ImportTable table{edition == 2 ? "Import_Nominal_Journals" : "Import_General_Journals",
                      ImportKind::GeneralJournal,
                      {col("JournalNumber", Role::JournalNumber, T::Text),
                       col("JournalDate", Role::JournalDate, T::Date),
                       col("Memo", Role::Memo, T::Text)}};
    // The reporting column is added only where the edition has one, so in the default edition
    // every later column sits one place earlier.
    if (!n.reporting.empty()) {
        table.columns.push_back(col(n.reporting, Role::Reporting, T::Text));
    }
    // The elements of an initializer list are const, so each column is copied into c before it is
    // moved into the table; the remaining columns follow the optional reporting column.
    for (ImportColumn c : {col("Inclusive", Role::Inclusive, T::Text),
                           col("AccountNumber", Role::AccountNumber, T::Text),
                           col("DebitEx" + n.exPart + "Amount", Role::DebitEx, T::Amount),
                           col("DebitInc" + n.exPart + "Amount", Role::DebitInc, T::Amount),
                           col("CreditEx" + n.exPart + "Amount", Role::CreditEx, T::Amount),
                           col("CreditInc" + n.exPart + "Amount", Role::CreditInc, T::Amount),
                           col("Job", Role::Job, T::Text), col(n.code, Role::TaxCode, T::Text),
                           col(n.amount, Role::TaxAmount, T::Amount),
                           col("CurrencyCode", Role::CurrencyCode, T::Text),
                           col("ExchangeRate", Role::ExchangeRate, T::Amount),
                           col("AllocationMemo", Role::AllocationMemo, T::Text)}) {
        table.columns.push_back(std::move(c));
    }
    return table;
}

// A purchase line's ex-tax and inc-tax amounts use the DebitEx and DebitInc roles. The freight
// names combine three parts; for example, edition 2 gives "CarriageExVATAmount", "CarriageVATCode"
// and "CarriageVATAmount", and edition 0 gives "FreightExTaxAmount", "FreightTaxCode" and
// "FreightGSTAmount".
ImportTable servicePurchases(int edition) {
    const TaxNames n = taxNames(edition);
    return {"Import_Service_Purchases",
            ImportKind::ServicePurchase,
            {col("CoLastName", Role::CoLastName, T::Text),
             col("FirstName", Role::FirstName, T::Text),
             col("CardID", Role::CardID, T::Text),
             col("PurchaseNumber", Role::PurchaseNumber, T::Text),
             col("PurchaseDate", Role::PurchaseDate, T::Date),
             col("SuppliersNumber", Role::SuppliersNumber, T::Text),
             col("Inclusive", Role::Inclusive, T::Text),
             col("AmountPaid", Role::AmountPaid, T::Amount),
             col("DeliveryStatus", Role::DeliveryStatus, T::Text),
             col("Description", Role::Description, T::Text),
             col("AccountNumber", Role::AccountNumber, T::Text),
             col("Ex" + n.exPart + "Amount", Role::DebitEx, T::Amount),
             col("Inc" + n.exPart + "Amount", Role::DebitInc, T::Amount),
             col("Job", Role::Job, T::Text),
             col(n.code, Role::TaxCode, T::Text),
             col(n.amount, Role::TaxAmount, T::Amount),
             col(n.freight + "Ex" + n.exPart + "Amount", Role::FreightEx, T::Amount),
             col(n.freight + "Inc" + n.exPart + "Amount", Role::FreightInc, T::Amount),
             col(n.freight + n.code, Role::FreightTaxCode, T::Text),
             col(n.freightAmount, Role::FreightTaxAmount, T::Amount),
             col("Memo", Role::Memo, T::Text),
             col("Comment", Role::Comment, T::Text),
             col("CurrencyCode", Role::CurrencyCode, T::Text),
             col("ExchangeRate", Role::ExchangeRate, T::Amount)}};
}

ImportTable supplierCards(int edition) {
    ImportTable table{"Import_Supplier_Cards",
                      ImportKind::SupplierCard,
                      {col("CoLastName", Role::CoLastName, T::Text),
                       col("FirstName", Role::FirstName, T::Text),
                       col("CardID", Role::CardID, T::Text)}};
    // Each pair holds the suffix of the import column name and the addressField stored with it;
    // for example, "Website" is stored as "WWW".
    static const char* const kFields[][2] = {{"AddressLine1", "Line1"},
                                             {"AddressLine2", "Line2"},
                                             {"AddressLine3", "Line3"},
                                             {"City", "City"},
                                             {"State", "State"},
                                             {"PostCode", "Postcode"},
                                             {"Country", "Country"},
                                             {"Phone1", "Phone1"},
                                             {"Phone2", "Phone2"},
                                             {"Fax", "Fax"},
                                             {"Email", "Email"},
                                             {"Website", "WWW"},
                                             {"ContactName", "ContactName"}};
    // Location 1 comes first, then location 2, so the 13 fields appear twice as 26 columns, from
    // "Address1AddressLine1" to "Address2ContactName". Each copy shares the Address role and its
    // single text limit and differs only in its location.
    for (int location = 1; location <= 2; ++location) {
        for (const auto& field : kFields) {
            table.columns.push_back(ImportColumn{"Address" + integerText(location) + field[0],
                                                 Role::Address, T::Text, location, field[1],
                                                 importTextLimit(Role::Address)});
        }
    }
    table.columns.push_back(col("PaymentIsDue", Role::PaymentIsDue, T::Integer));
    table.columns.push_back(col("DiscountDays", Role::DiscountDays, T::Integer));
    table.columns.push_back(col("BalanceDueDays", Role::BalanceDueDays, T::Integer));
    table.columns.push_back(col("PercentDiscount", Role::PercentDiscount, T::Amount));
    // Edition 3 has no bank account columns, so CurrencyCode and Notes follow PercentDiscount
    // directly.
    if (edition != 3) {
        table.columns.push_back(col("AccountNumber", Role::BankAccountNumber, T::Text));
        table.columns.push_back(col("AccountName", Role::BankAccountName, T::Text));
    }
    table.columns.push_back(col("CurrencyCode", Role::CurrencyCode, T::Text));
    table.columns.push_back(col("Notes", Role::Notes, T::Text));
    return table;
}

} // namespace

// The tables are built anew on each call, always in the same order.
std::vector<ImportTable> importTables(int edition) {
    std::vector<ImportTable> tables{transactionJournals()};
    tables.push_back(generalJournals(edition));
    tables.push_back(servicePurchases(edition));
    tables.push_back(supplierCards(edition));
    return tables;
}

} // namespace odbcmyob
