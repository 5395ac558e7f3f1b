#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ImportTables.h"
#include "InsertStatement.h"
#include "Sqlite.h"
#include "TextLimits.h"

namespace odbcmyob {

struct ImportOptions {
    // INSERT_TYPE=UPDATE_DUPLICATES: a card the company file holds is updated, else refused.
    bool updateDuplicateCards = false;
    // IDENTIFY_BY=CARD_ID (the default) or NAME: how an imported card finds an existing one.
    bool identifyByCardId = true;
    // A text longer than its field: refused, or cut as some MYOB versions do.
    LongText longText = LongText::Refuse;
};

struct JournalLine {
    std::string table;
    std::string journalNumber;
    Date date;
    std::string memo;
    std::string reporting;
    bool inclusive = false;
    std::int64_t accountId = 0;
    double debitEx = 0;
    double debitInc = 0;
    double creditEx = 0;
    double creditInc = 0;
    std::int64_t jobId = 0;
    std::int64_t taxCodeId = 0;
    double taxAmount = 0;
    std::int64_t currencyId = 0;
    double exchangeRate = 1;
    std::string allocationMemo;
};

struct PurchaseLine {
    std::string description;
    std::int64_t accountId = 0;
    double exAmount = 0;
    double incAmount = 0;
    double taxAmount = 0;
    std::int64_t taxCodeId = 0;
    std::int64_t jobId = 0;
};

struct Purchase {
    std::int64_t cardRecordId = 0;
    std::string number; // empty: the next free number at commit
    Date date;
    std::string suppliersNumber;
    bool inclusive = false;
    double amountPaid = 0;
    std::string deliveryStatus;
    double freightEx = 0;
    double freightInc = 0;
    double freightTax = 0;
    std::int64_t freightTaxCodeId = 0;
    std::string memo;
    std::string comment;
    std::int64_t currencyId = 0;
    double exchangeRate = 1;
    std::vector<PurchaseLine> lines;
};

struct CardImport {
    std::string name; // as MYOB shows it: "Last, First" for an individual
    std::string lastName;
    std::string firstName;
    std::string cardId;                                          // empty when none ("*None")
    std::array<std::map<std::string, std::string>, 2> addresses; // given fields per location
    std::optional<std::int64_t> paymentIsDue;
    std::optional<std::int64_t> discountDays;
    std::optional<std::int64_t> balanceDueDays;
    std::optional<double> percentDiscount;
    std::optional<std::string> bankAccountNumber;
    std::optional<std::string> bankAccountName;
    std::optional<std::string> notes;
    std::optional<std::int64_t> currencyId;
};

using PendingRecord = std::variant<JournalLine, Purchase, CardImport>;

// Turns rows inserted into import tables into MYOB records. Rows are checked as they arrive
// (accounts, codes, jobs, cards, currencies) and held until commit; commit checks that every
// journal entry balances and writes all records in one company file transaction, or nothing.
class ImportEngine {
public:
    ImportEngine(SqliteDb& db, int edition, ImportOptions options);

    // Checks the rows of one executed statement; on refusal nothing of the statement is held.
    // Returns the number of rows taken.
    std::size_t stage(const ImportTable& table, const InsertStatement& statement,
                      const std::vector<Value>& parameters);
    void commit();
    void rollback() { pending_.clear(); }
    bool hasPending() const { return !pending_.empty(); }

private:
    struct Cell {
        const ImportColumn* column;
        Value value;
        std::string literalText;
    };
    using Row = std::vector<Cell>;

    Row evaluate(const ImportTable& table, const InsertStatement& statement, std::size_t row,
                 const std::vector<Value>& parameters) const;
    static const Cell* find(const Row& row, Role role);
    static std::string text(const Row& row, Role role);
    static double amount(const Row& row, Role role);
    static std::optional<std::int64_t> integer(const Row& row, Role role);
    static Date date(const Row& row, Role role, const char* what);
    // An individual's last name (one given with a first name) holds fewer characters than a
    // company name; the address lines of one address share one limit.
    std::string fitLastName(const std::string& lastName, const std::string& firstName) const;
    void fitAddressLines(std::map<std::string, std::string>& address, int location) const;

    std::int64_t postableAccount(const Row& row);
    std::int64_t detailJob(const std::string& job);
    std::int64_t taxCode(const std::string& code);
    std::int64_t currency(const std::string& code, double* localRate);
    std::optional<std::int64_t> findSupplier(const std::string& cardId, const std::string& name);

    JournalLine journalLine(const ImportTable& table, const Row& row);
    Purchase purchase(const std::vector<Row>& rows);
    CardImport card(const Row& row);

    void checkBalances() const;
    void writeJournal(const std::vector<const JournalLine*>& lines);
    void writePurchase(const Purchase& purchase);
    void writeCard(const CardImport& card);

    SqliteDb& db_;
    int edition_;
    ImportOptions options_;
    std::vector<PendingRecord> pending_;
};

} // namespace odbcmyob
