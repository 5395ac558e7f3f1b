/*
 * Turns parsed INSERT statements against import tables into journal, service purchase and supplier
 * card records, and writes them into the SQLite database held by db_. stage evaluates each
 * statement row into cells tagged with their column's role, validates them, resolves accounts,
 * jobs, tax codes, currencies and suppliers by lookup, and queues the built records in pending_.
 * commit checks that every queued journal entry balances, then writes all pending records in
 * arrival order inside one immediate transaction, and empties the queue whether it succeeds or
 * fails. Rule violations found while building records are thrown through refuse as DriverError
 * with SQLSTATE 23000 and a native code.
 */
#include "ImportEngine.h"

#include <cmath>
#include <map>
#include <tuple>

#include "DriverError.h"

namespace odbcmyob {

namespace {

// Marked noreturn so callers can use the checked value right after a failed test without a dummy
// return; the message and native code travel with SQLSTATE 23000.
[[noreturn]] void refuse(const std::string& message, int nativeError) {
    throw DriverError("23000", message, nativeError);
}

// Amounts count to the cent, as MYOB rounds amounts with more than two decimals.
std::int64_t cents(double amount) {
    // llround rounds half away from zero after scaling, so 19.999 becomes 2000 cents and 0.004
    // becomes 0, which is why callers test cents() rather than the double against zero.
    return std::llround(amount * 100.0);
}

// Formats a signed cent count with exactly two decimals, e.g. -1205 gives absolute 1205, whole
// part 12, fraction 5 padded to "05", so "-12.05".
std::string centsText(std::int64_t value) {
    const std::int64_t absolute = value < 0 ? -value : value;
    const std::int64_t fraction = absolute % 100;
    return (value < 0 ? "-" : "") + integerText(absolute / 100) + "." + (fraction < 10 ? "0" : "") +
           integerText(fraction);
}

// MYOB shows account numbers as one digit, a dash and four digits; the link sends the five
// digits as a number.
std::string accountDisplay(const std::string& given) {
    // Only a trimmed run of exactly five digits is reshaped, e.g. "12000" becomes "1-2000";
    // "1-2000" or any other text passes through trimmed but otherwise unchanged, so both spellings
    // find the same account.
    const std::string t = trimmed(given);
    if (t.size() == 5 && t.find_first_not_of("0123456789") == std::string::npos) {
        return t.substr(0, 1) + "-" + t.substr(1);
    }
    return t;
}

bool yes(const std::string& flag) {
    // Comparison is case-insensitive after trimming, so "y", " Yes ", "true", "1" and "x" all
    // count as set; anything else, including empty, is false.
    const std::string t = upperAscii(trimmed(flag));
    return t == "Y" || t == "YES" || t == "TRUE" || t == "1" || t == "X";
}

std::string padPurchaseNumber(const std::string& number) {
    // Short numbers are left-padded with zeros to eight characters, e.g. "123" becomes "00000123";
    // empty stays empty so writePurchase can generate a number, and numbers of eight or more
    // characters are kept as given.
    std::string t = trimmed(number);
    if (!t.empty() && t.size() < 8) {
        t.insert(0, 8 - t.size(), '0');
    }
    return t;
}

} // namespace

// db_ is kept by reference, so the SqliteDb must outlive the engine; edition_ picks the tax code
// table and options_ steer text fitting, card matching and duplicate handling.
ImportEngine::ImportEngine(SqliteDb& db, int edition, ImportOptions options)
    : db_(db), edition_(edition), options_(options) {}

// Pairs each value of one statement row with its import column and produces the cells that all
// role-based readers below work on.
ImportEngine::Row ImportEngine::evaluate(const ImportTable& table, const InsertStatement& statement,
                                         std::size_t rowIndex,
                                         const std::vector<Value>& parameters) const {
    Row row;
    const auto& values = statement.rows[rowIndex];
    // Without a column list values are matched by position, so their count must equal the table's
    // column count; with a list, each value takes the column named at the same index.
    if (statement.columns.empty() && values.size() != table.columns.size()) {
        throw DriverError("21S01",
                          "The statement gives " +
                              integerText(static_cast<std::int64_t>(values.size())) +
                              " values but " + table.name + " has " +
                              integerText(static_cast<std::int64_t>(table.columns.size())) +
                              " columns; name the columns",
                          native::kSyntax);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const ImportColumn* column = nullptr;
        if (statement.columns.empty()) {
            column = &table.columns[i];
        } else {
            // Column names are resolved through table.column, which yields nullptr for a name the
            // table does not define, reported as 42S22.
            column = table.column(statement.columns[i]);
            if (column == nullptr) {
                throw DriverError(
                    "42S22", "Column " + statement.columns[i] + " is not a column of " + table.name,
                    native::kSyntax);
            }
        }
        const InsertValue& v = values[i];
        // literalText keeps the literal as spelled in the statement, so readers can prefer the
        // written form (for example an account number like 1-2000) over the converted value.
        Cell cell{column, v.literal, v.literalText};
        if (v.isParameter) {
            // A parameter marker takes the bound value by index; at() throws std::out_of_range
            // when fewer parameters were bound than the statement refers to. The literal spelling
            // is cleared so text() falls back to the bound value.
            cell.value = parameters.at(static_cast<std::size_t>(v.parameterIndex));
            cell.literalText.clear();
        }
        // Text reaches the records as the company file stores it: in code page 1252 and
        // within its field.
        if (column->type == ColumnType::Text) {
            // Both the value and its literal spelling are fitted, because text() returns the
            // spelling when present; options_.longText decides between refusing and shortening
            // overlong text.
            if (auto* s = std::get_if<std::string>(&cell.value)) {
                *s = fitText(column->name, *s, column->maxLength, options_.longText);
            }
            if (!cell.literalText.empty()) {
                cell.literalText =
                    fitText(column->name, cell.literalText, column->maxLength, options_.longText);
            }
        }
        row.push_back(std::move(cell));
    }
    return row;
}

// Linear scan returning the first cell whose column has the role, or nullptr when the table or
// statement supplied no such column; the pointer is valid only while the row lives.
const ImportEngine::Cell* ImportEngine::find(const Row& row, Role role) {
    for (const Cell& cell : row) {
        if (cell.column->role == role) {
            return &cell;
        }
    }
    return nullptr;
}

// Missing roles read as empty text, so optional fields need no presence test; the statement's
// literal spelling wins over the converted value.
std::string ImportEngine::text(const Row& row, Role role) {
    const Cell* cell = find(row, role);
    if (cell == nullptr) {
        return {};
    }
    if (!cell->literalText.empty()) {
        return cell->literalText;
    }
    return valueText(cell->value);
}

// An absent column, SQL NULL or a blank string all read as 0, so a line may leave either its debit
// or credit column empty; any other value must convert to a number or the row is refused.
double ImportEngine::amount(const Row& row, Role role) {
    const Cell* cell = find(row, role);
    if (cell == nullptr || isNull(cell->value)) {
        return 0;
    }
    if (const auto* s = std::get_if<std::string>(&cell->value);
        s != nullptr && trimmed(*s).empty()) {
        return 0;
    }
    const auto number = valueNumber(cell->value);
    if (!number) {
        refuse("Invalid amount '" + valueText(cell->value) + "' in column " + cell->column->name,
               native::kInvalidValue);
    }
    return *number;
}

// Returns nullopt for absent, NULL or blank, so callers can tell "not given" from zero; a value
// must be whole and within ±1e9, e.g. 7.0 gives 7 while 3.5 or 2e9 is refused.
std::optional<std::int64_t> ImportEngine::integer(const Row& row, Role role) {
    const Cell* cell = find(row, role);
    if (cell == nullptr || isNull(cell->value)) {
        return std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&cell->value);
        s != nullptr && trimmed(*s).empty()) {
        return std::nullopt;
    }
    const auto number = valueNumber(cell->value);
    if (!number || std::floor(*number) != *number || std::fabs(*number) > 1e9) {
        refuse("Invalid whole number '" + valueText(cell->value) + "' in column " +
                   cell->column->name,
               native::kInvalidValue);
    }
    return static_cast<std::int64_t>(*number);
}

// A date is mandatory wherever this is used: absent, NULL or blank refuses with the caller's
// wording ("A purchase requires a date"), and text that valueDate cannot parse is refused naming
// the column.
Date ImportEngine::date(const Row& row, Role role, const char* what) {
    const Cell* cell = find(row, role);
    if (cell == nullptr || isNull(cell->value) || trimmed(valueText(cell->value)).empty()) {
        refuse(std::string(what) + " requires a date", native::kInvalidValue);
    }
    const auto parsed = valueDate(cell->value);
    if (!parsed) {
        refuse("Invalid date '" + valueText(cell->value) + "' in column " + cell->column->name,
               native::kInvalidValue);
    }
    return *parsed;
}

// Only individuals, i.e. cards with a first name, get their last name cut to
// kIndividualLastNameLimit; company names keep whatever length their column allowed in evaluate.
std::string ImportEngine::fitLastName(const std::string& lastName,
                                      const std::string& firstName) const {
    if (firstName.empty()) {
        return lastName;
    }
    return fitText("CoLastName", lastName, kIndividualLastNameLimit, options_.longText);
}

// The three lines share one budget of kAddressLinesLimit characters, counting two for each CR LF
// between present lines. With Line1 of 10 characters, Line2 has room for the limit minus 12;
// missing lines cost nothing and add no separator.
void ImportEngine::fitAddressLines(std::map<std::string, std::string>& address,
                                   int location) const {
    // MYOB keeps an address's lines as one text, a CR LF between two lines.
    static const char* const kLines[] = {"Line1", "Line2", "Line3"};
    std::size_t used = 0;
    for (const char* line : kLines) {
        const auto found = address.find(line);
        if (found == address.end()) {
            continue;
        }
        const std::size_t separator = used > 0 ? 2 : 0;
        // Guards the unsigned subtraction: once the budget is used up, room is 0 instead of
        // wrapping to a huge value, so every later line is cut to nothing or refused.
        const std::size_t room =
            kAddressLinesLimit > used + separator ? kAddressLinesLimit - used - separator : 0;
        if (characterCount(found->second) > room) {
            if (options_.longText == LongText::Refuse) {
                throw DriverError("22001",
                                  "String data, right truncated: the address lines of Address" +
                                      integerText(location) + " hold at most " +
                                      integerText(static_cast<std::int64_t>(kAddressLinesLimit)) +
                                      " characters together",
                                  native::kTextTooLong);
            }
            found->second = firstCharacters(found->second, room);
        }
        // Counts the line after any shortening, so later lines see the space actually left.
        used += separator + characterCount(found->second);
    }
}

// Returns 0 when no account number is given, which callers accept only for zero-amount lines;
// otherwise the number must name an existing account that is neither of type H nor inactive.
std::int64_t ImportEngine::postableAccount(const Row& row) {
    const Cell* cell = find(row, Role::AccountNumber);
    std::string given;
    if (cell != nullptr && !isNull(cell->value)) {
        // Prefers the statement's spelling so a literal such as 1-2000 is looked up as written
        // rather than as a converted number.
        given = cell->literalText.empty() ? valueText(cell->value) : cell->literalText;
    }
    if (trimmed(given).empty()) {
        return 0;
    }
    const std::string shown = accountDisplay(given);
    auto st = db_.prepare("select AccountID, AccountTypeID, IsInactive from Accounts where "
                          "AccountNumber = ?1");
    st.bind(1, shown);
    // Text columns are compared case-insensitively, so "h" or "y" in the company file are treated
    // like "H" and "Y".
    if (!st.step() || equalsNoCase(st.text(1), "H") || equalsNoCase(st.text(2), "Y")) {
        refuse("Account number not found in list of postable accounts: " + shown,
               native::kAccountNotPostable);
    }
    return st.integer(0);
}

// Blank means no job (0); a given number must match a job that is neither a header nor inactive,
// otherwise the row is refused.
std::int64_t ImportEngine::detailJob(const std::string& job) {
    const std::string t = trimmed(job);
    if (t.empty()) {
        return 0;
    }
    auto st = db_.prepare("select JobID, IsHeader, IsInactive from Jobs where JobNumber = ?1");
    st.bind(1, t);
    if (!st.step() || equalsNoCase(st.text(1), "Y") || equalsNoCase(st.text(2), "Y")) {
        refuse("Job not found in list of detail jobs: " + t, native::kJobNotFound);
    }
    return st.integer(0);
}

std::int64_t ImportEngine::taxCode(const std::string& code) {
    const std::string t = trimmed(code);
    if (t.empty()) {
        return 0;
    }
    // Edition 2 looks codes up in VATCodes, every other edition in TaxCodes; the refusal wording
    // follows the same choice.
    auto st = db_.prepare(edition_ == 2 ? "select VATCodeID from VATCodes where VATCode = ?1"
                                        : "select TaxCodeID from TaxCodes where TaxCode = ?1");
    st.bind(1, t);
    if (!st.step()) {
        refuse(std::string(edition_ == 2 ? "VAT" : "Tax") + " code not found: " + t,
               native::kTaxCodeNotFound);
    }
    return st.integer(0);
}

// A blank code selects the row flagged IsLocal = 'Y'; if several rows match, the first one stepped
// is used.
std::int64_t ImportEngine::currency(const std::string& code, double* rate) {
    const std::string t = trimmed(code);
    auto st = db_.prepare(t.empty() ? "select CurrencyID, ExchangeRate from Currency where "
                                      "IsLocal = 'Y'"
                                    : "select CurrencyID, ExchangeRate from Currency where "
                                      "CurrencyCode = ?1");
    if (!t.empty()) {
        st.bind(1, t);
    }
    if (!st.step()) {
        refuse("Currency code not found: " + t, native::kCurrencyNotFound);
    }
    // The caller's rate is read before this call, and 0 (also what a blank column yields) is
    // treated as not given; card imports pass nullptr because they store no rate.
    if (rate != nullptr && *rate == 0.0) {
        // A blank exchange rate takes the currency's current rate.
        *rate = st.real(1);
    }
    return st.integer(0);
}

std::optional<std::int64_t> ImportEngine::findSupplier(const std::string& cardId,
                                                       const std::string& name) {
    // Matching by card ID applies only when the option is on and an ID was given; otherwise the
    // supplier is matched by full display name. When several suppliers match, the lowest
    // CardRecordID is returned.
    const bool byCardId = options_.identifyByCardId && !cardId.empty();
    auto st = db_.prepare(byCardId ? "select CardRecordID from Suppliers where "
                                     "CardIdentification = ?1 order by CardRecordID"
                                   : "select CardRecordID from Suppliers where Name = ?1 "
                                     "order by CardRecordID");
    st.bind(1, byCardId ? cardId : name);
    if (st.step()) {
        return st.integer(0);
    }
    return std::nullopt;
}

std::size_t ImportEngine::stage(const ImportTable& table, const InsertStatement& statement,
                                const std::vector<Value>& parameters) {
    // Every row is evaluated and every record built before anything is appended, so a refused row
    // leaves pending_ exactly as it was and no part of the statement is staged.
    std::vector<Row> rows;
    for (std::size_t r = 0; r < statement.rows.size(); ++r) {
        rows.push_back(evaluate(table, statement, r, parameters));
    }
    std::vector<PendingRecord> staged;
    switch (table.kind) {
    case ImportKind::TransactionJournal:
    case ImportKind::GeneralJournal:
        // Journal tables stage one line per row; rows of one entry are grouped later by
        // checkBalances and commit, so an entry may span several statements within one
        // transaction.
        for (const Row& row : rows) {
            staged.emplace_back(journalLine(table, row));
        }
        break;
    case ImportKind::ServicePurchase:
        // All rows of a service purchase statement build a single purchase, its header taken from
        // the first row.
        staged.emplace_back(purchase(rows));
        break;
    case ImportKind::SupplierCard:
        for (const Row& row : rows) {
            staged.emplace_back(card(row));
        }
        break;
    }
    for (PendingRecord& record : staged) {
        pending_.push_back(std::move(record));
    }
    // The count is of statement rows, not records: a three-row purchase reports 3 though it stages
    // one record.
    return rows.size();
}

JournalLine ImportEngine::journalLine(const ImportTable& table, const Row& row) {
    JournalLine line;
    line.table = table.name;
    line.journalNumber = trimmed(text(row, Role::JournalNumber));
    line.date = date(row, Role::JournalDate, "A journal line");
    line.memo = text(row, Role::Memo);
    line.reporting = upperAscii(trimmed(text(row, Role::Reporting)));
    if (!line.reporting.empty() && line.reporting != "S" && line.reporting != "P" &&
        line.reporting != "O") {
        refuse("Invalid reporting value '" + line.reporting + "': use S, P or O",
               native::kInvalidValue);
    }
    line.inclusive = yes(text(row, Role::Inclusive));
    line.debitEx = amount(row, Role::DebitEx);
    line.creditEx = amount(row, Role::CreditEx);
    // Transaction journals carry no tax-inclusive columns, so inclusive amounts mirror the
    // exclusive ones and taxAmount stays at its default; general journals read all three.
    if (table.kind == ImportKind::TransactionJournal) {
        line.debitInc = line.debitEx;
        line.creditInc = line.creditEx;
    } else {
        line.debitInc = amount(row, Role::DebitInc);
        line.creditInc = amount(row, Role::CreditInc);
        line.taxAmount = amount(row, Role::TaxAmount);
    }
    // Tested in cents, so an amount of 0.004 counts as empty; a line with nothing on either side
    // is allowed and is written as a zero credit.
    const bool debit = cents(line.debitEx) != 0 || cents(line.debitInc) != 0;
    const bool credit = cents(line.creditEx) != 0 || cents(line.creditInc) != 0;
    if (debit && credit) {
        refuse("A journal line carries either a debit or a credit amount, not both",
               native::kInvalidValue);
    }
    line.accountId = postableAccount(row);
    // A line with no account is accepted only when both its sides are zero.
    if (line.accountId == 0 && (debit || credit)) {
        refuse("A non-zero amount requires an account", native::kAccountRequired);
    }
    line.jobId = detailJob(text(row, Role::Job));
    line.taxCodeId = taxCode(text(row, Role::TaxCode));
    // Read before currency() so that a blank rate, which reads as 0, is replaced by the currency's
    // current exchange rate.
    line.exchangeRate = amount(row, Role::ExchangeRate);
    line.currencyId = currency(text(row, Role::CurrencyCode), &line.exchangeRate);
    line.allocationMemo = text(row, Role::AllocationMemo);
    return line;
}

Purchase ImportEngine::purchase(const std::vector<Row>& rows) {
    // Reads rows.front(), so the statement must carry at least one row.
    const Row& head = rows.front();
    Purchase p;
    const std::string lastName = trimmed(text(head, Role::CoLastName));
    const std::string firstName = trimmed(text(head, Role::FirstName));
    std::string cardId = trimmed(text(head, Role::CardID));
    // "*None" in any letter case means no card ID, so the supplier is then matched by name.
    if (equalsNoCase(cardId, "*None")) {
        cardId.clear();
    }
    // One statement carries one purchase: the head values stand in the first row, later rows
    // leave them empty (or repeat them).
    for (std::size_t r = 1; r < rows.size(); ++r) {
        for (Role role : {Role::CoLastName, Role::CardID, Role::PurchaseNumber}) {
            const std::string value = trimmed(text(rows[r], role));
            // Compared case-insensitively against the head row, e.g. a second row repeating the
            // same CardID passes, while a different CardID on row 2 refuses with "Row 2 names
            // another purchase".
            if (!value.empty() && !equalsNoCase(value, trimmed(text(head, role)))) {
                refuse("Row " + integerText(static_cast<std::int64_t>(r + 1)) +
                           " names another purchase; one statement carries one purchase",
                       native::kInvalidValue);
            }
        }
    }
    const std::string name =
        firstName.empty() ? lastName : fitLastName(lastName, firstName) + ", " + firstName;
    // With neither a card ID nor a name no lookup is made and the purchase is refused as card not
    // found.
    const auto card = (cardId.empty() && name.empty()) ? std::nullopt : findSupplier(cardId, name);
    if (!card) {
        // The message names whatever was used for matching: the card ID only when the option is on
        // and an ID was given, otherwise the name.
        refuse("Card not found: " + (cardId.empty() || !options_.identifyByCardId ? name : cardId),
               native::kCardNotFound);
    }
    p.cardRecordId = *card;
    p.number = padPurchaseNumber(text(head, Role::PurchaseNumber));
    p.date = date(head, Role::PurchaseDate, "A purchase");
    p.suppliersNumber = text(head, Role::SuppliersNumber);
    p.inclusive = yes(text(head, Role::Inclusive));
    p.amountPaid = amount(head, Role::AmountPaid);
    p.deliveryStatus = upperAscii(trimmed(text(head, Role::DeliveryStatus)));
    p.freightEx = amount(head, Role::FreightEx);
    p.freightInc = amount(head, Role::FreightInc);
    p.freightTax = amount(head, Role::FreightTaxAmount);
    p.freightTaxCodeId = taxCode(text(head, Role::FreightTaxCode));
    p.memo = text(head, Role::Memo);
    p.comment = text(head, Role::Comment);
    p.exchangeRate = amount(head, Role::ExchangeRate);
    p.currencyId = currency(text(head, Role::CurrencyCode), &p.exchangeRate);
    // Every row, including the head row, becomes a purchase line; line amounts come from the
    // DebitEx and DebitInc columns.
    for (const Row& row : rows) {
        PurchaseLine line;
        line.description = text(row, Role::Description);
        line.exAmount = amount(row, Role::DebitEx);
        line.incAmount = amount(row, Role::DebitInc);
        line.taxAmount = amount(row, Role::TaxAmount);
        line.accountId = postableAccount(row);
        // As for journal lines, a line may omit its account only when both of its amounts round to
        // zero cents.
        if (line.accountId == 0 && (cents(line.exAmount) != 0 || cents(line.incAmount) != 0)) {
            refuse("A non-zero amount requires an account", native::kAccountRequired);
        }
        line.taxCodeId = taxCode(text(row, Role::TaxCode));
        line.jobId = detailJob(text(row, Role::Job));
        p.lines.push_back(std::move(line));
    }
    return p;
}

// Builds one supplier card from one row; optional fields stay nullopt when the table has no column
// for them, so writeCard leaves the stored values of an existing card untouched.
CardImport ImportEngine::card(const Row& row) {
    CardImport c;
    c.lastName = trimmed(text(row, Role::CoLastName));
    c.firstName = trimmed(text(row, Role::FirstName));
    if (c.lastName.empty()) {
        refuse("A card requires a name (CoLastName)", native::kInvalidValue);
    }
    c.lastName = fitLastName(c.lastName, c.firstName);
    c.name = c.firstName.empty() ? c.lastName : c.lastName + ", " + c.firstName;
    c.cardId = trimmed(text(row, Role::CardID));
    if (equalsNoCase(c.cardId, "*None")) {
        c.cardId.clear();
    }
    // The limit is checked on the byte length of the trimmed ID.
    if (c.cardId.size() > 15) {
        refuse("Card ID " + c.cardId + " is longer than 15 characters", native::kInvalidValue);
    }
    for (const Cell& cell : row) {
        // Address columns carry their location (1 or 2) and field name; location 1 fills index 0,
        // and the literal spelling is preferred as elsewhere.
        if (cell.column->role == Role::Address) {
            c.addresses[static_cast<std::size_t>(cell.column->location - 1)]
                       [cell.column->addressField] =
                cell.literalText.empty() ? valueText(cell.value) : cell.literalText;
        }
    }
    // Line fitting runs after all address cells are gathered because the three lines share one
    // budget.
    fitAddressLines(c.addresses[0], 1);
    fitAddressLines(c.addresses[1], 2);
    c.paymentIsDue = integer(row, Role::PaymentIsDue);
    // Only 0 to 5 are accepted; writeCard maps the value to a terms-of-payment kind through the
    // TermsofPayment table.
    if (c.paymentIsDue && (*c.paymentIsDue < 0 || *c.paymentIsDue > 5)) {
        refuse("PaymentIsDue must be 0 to 5, not " + integerText(*c.paymentIsDue),
               native::kInvalidValue);
    }
    c.discountDays = integer(row, Role::DiscountDays);
    c.balanceDueDays = integer(row, Role::BalanceDueDays);
    for (const auto& days : {c.discountDays, c.balanceDueDays}) {
        if (days && *days < 0) {
            refuse("Days may not be negative", native::kInvalidValue);
        }
    }
    // A percent discount is set only when the table has that column; a present but blank column
    // sets it to 0.
    if (find(row, Role::PercentDiscount) != nullptr) {
        c.percentDiscount = amount(row, Role::PercentDiscount);
    }
    auto optionalText = [&](Role role) -> std::optional<std::string> {
        if (find(row, role) == nullptr) {
            return std::nullopt;
        }
        return text(row, role);
    };
    c.bankAccountNumber = optionalText(Role::BankAccountNumber);
    c.bankAccountName = optionalText(Role::BankAccountName);
    c.notes = optionalText(Role::Notes);
    // A present but blank currency column selects the local currency; no column leaves the card's
    // currency unchanged.
    if (find(row, Role::CurrencyCode) != nullptr) {
        c.currencyId = currency(text(row, Role::CurrencyCode), nullptr);
    }
    // Refusing here reports a duplicate at insert time; writeCard repeats the test because a card
    // written earlier in the same commit may create the match.
    if (!options_.updateDuplicateCards) {
        if (findSupplier(c.cardId, c.name)) {
            refuse("The card " + (c.cardId.empty() ? c.name : c.cardId) + " already exists",
                   native::kDuplicateCard);
        }
    }
    return c;
}

void ImportEngine::checkBalances() const {
    // A journal entry is the lines of one import table that share journal number, date and
    // memo within the transaction being committed.
    std::map<std::tuple<std::string, std::string, std::string, std::string>,
             std::pair<std::int64_t, std::int64_t>>
        totals;
    // The map orders its keys, so this list keeps first-seen order and the first unbalanced entry
    // reported is the earliest one staged.
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> order;
    for (const PendingRecord& record : pending_) {
        if (const auto* line = std::get_if<JournalLine>(&record)) {
            // The table name is upper-cased so differently cased spellings of one import table
            // group together; the date is keyed by its ISO text.
            const auto key = std::make_tuple(upperAscii(line->table), line->journalNumber,
                                             isoDate(line->date), line->memo);
            auto [it, added] = totals.try_emplace(key, 0, 0);
            if (added) {
                order.push_back(key);
            }
            // Only inclusive amounts are summed, in cents, e.g. a debit of 100.00 against a credit
            // of 99.99 gives 10000 against 9999 and is refused with "debits 100.00, credits
            // 99.99".
            it->second.first += cents(line->debitInc);
            it->second.second += cents(line->creditInc);
        }
    }
    for (const auto& key : order) {
        const auto& [debits, credits] = totals.at(key);
        if (debits != credits) {
            refuse("Journal entry does not balance: debits " + centsText(debits) + ", credits " +
                       centsText(credits) + " (date " + std::get<2>(key) + ", memo '" +
                       std::get<3>(key) + "')",
                   native::kOutOfBalance);
        }
    }
}

// Does nothing with an empty queue; otherwise either all pending records reach the database or
// none do, and the queue is emptied in both cases.
void ImportEngine::commit() {
    if (pending_.empty()) {
        return;
    }
    try {
        // Balancing is checked before the transaction opens, so an unbalanced entry fails without
        // touching the database.
        checkBalances();
        // An immediate transaction takes the write lock up front, so the id lookups done while
        // writing see no concurrent inserts.
        db_.exec("begin immediate");
        try {
            std::vector<std::vector<const JournalLine*>> journals;
            std::map<std::tuple<std::string, std::string, std::string, std::string>, std::size_t>
                journalIndex;
            // Records are written in the order their first row arrived.
            std::vector<std::pair<int, std::size_t>> writes; // (0 journal, 1 other), index
            for (std::size_t i = 0; i < pending_.size(); ++i) {
                if (const auto* line = std::get_if<JournalLine>(&pending_[i])) {
                    const auto key = std::make_tuple(upperAscii(line->table), line->journalNumber,
                                                     isoDate(line->date), line->memo);
                    // Lines sharing a key are gathered into one journal, written at the position
                    // of its first line even when lines of other records arrived in between.
                    auto [it, added] = journalIndex.try_emplace(key, journals.size());
                    if (added) {
                        journals.emplace_back();
                        writes.emplace_back(0, it->second);
                    }
                    journals[it->second].push_back(line);
                } else {
                    writes.emplace_back(1, i);
                }
            }
            for (const auto& [kind, index] : writes) {
                if (kind == 0) {
                    writeJournal(journals[index]);
                } else if (const auto* p = std::get_if<Purchase>(&pending_[index])) {
                    writePurchase(*p);
                } else {
                    writeCard(std::get<CardImport>(pending_[index]));
                }
            }
            db_.exec("commit");
        } catch (...) {
            // Rolled back with the raw handle and its result ignored, so the exception that caused
            // the failure is the one rethrown.
            sqlite3_exec(db_.handle(), "rollback", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        // Any failure, including an unbalanced entry, drops every staged record; the caller must
        // stage them again.
        pending_.clear();
        throw;
    }
    pending_.clear();
}

void ImportEngine::writeJournal(const std::vector<const JournalLine*>& lines) {
    // Header values come from the first line; the grouping key guarantees all lines share number,
    // date and memo, while other header fields follow the first line.
    const JournalLine& first = *lines.front();
    std::string number = first.journalNumber;
    if (number.empty()) {
        // A blank journal number is generated from the highest GeneralJournalID plus one,
        // zero-padded to six digits, e.g. 41 gives 42 and "GJ000042"; ids of seven or more digits
        // are not padded.
        auto next = db_.prepare("select coalesce(max(GeneralJournalID), 0) + 1 from "
                                "GeneralJournals");
        next.step();
        std::string digits = integerText(next.integer(0));
        number = "GJ" + std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
    }
    auto head = db_.prepare(
        "insert into GeneralJournals (GeneralJournalNumber, Date, Memo, ReportingMethod, "
        "IsTaxInclusive, CurrencyID, TransactionExchangeRate, ImportTable) values "
        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    head.bind(1, number)
        .bind(2, first.date)
        .bind(3, first.memo)
        .bind(4, first.reporting.empty() ? Value{} : Value{first.reporting})
        .bind(5, std::string(first.inclusive ? "Y" : "N"))
        .bind(6, first.currencyId)
        .bind(7, first.exchangeRate)
        .bind(8, first.table)
        .step();
    const std::int64_t journalId = db_.lastInsertRowId();
    auto lineInsert = db_.prepare(
        "insert into GeneralJournalLines (GeneralJournalID, LineNumber, AccountID, Memo, "
        "TaxExclusiveAmount, TaxInclusiveAmount, IsDebit, JobID, TaxCodeID, TaxAmount) values "
        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    std::int64_t lineNumber = 0;
    for (const JournalLine* line : lines) {
        // Each line stores one side: a debit line writes its debit amounts with IsDebit 'Y', any
        // other line its credit amounts with 'N'.
        const bool debit = cents(line->debitEx) != 0 || cents(line->debitInc) != 0;
        // The one prepared insert is reused per line, so it is reset before rebinding; line
        // numbers start at 1 within each journal.
        lineInsert.reset();
        lineInsert.bind(1, journalId)
            .bind(2, ++lineNumber)
            .bind(3, line->accountId)
            .bind(4, line->allocationMemo)
            .bind(5, debit ? line->debitEx : line->creditEx)
            .bind(6, debit ? line->debitInc : line->creditInc)
            .bind(7, std::string(debit ? "Y" : "N"))
            .bind(8, line->jobId)
            .bind(9, line->taxCodeId)
            .bind(10, line->taxAmount)
            .step();
    }
}

void ImportEngine::writePurchase(const Purchase& p) {
    std::string number = p.number;
    if (number.empty()) {
        // A blank purchase number takes the highest existing number read as an integer plus one,
        // padded to eight digits, e.g. "00000017" gives "00000018".
        auto next = db_.prepare("select coalesce(max(cast(PurchaseNumber as integer)), 0) + 1 "
                                "from Purchases");
        next.step();
        number = padPurchaseNumber(integerText(next.integer(0)));
    }
    double totalEx = 0;
    double totalInc = 0;
    // Freight tax starts the tax total, so TotalTax covers lines and freight while TotalLines
    // holds only the lines' exclusive amounts.
    double totalTax = p.freightTax;
    for (const PurchaseLine& line : p.lines) {
        totalEx += line.exAmount;
        totalInc += line.incAmount;
        totalTax += line.taxAmount;
    }
    // Example: lines totalling 110.00 inclusive plus 11.00 inclusive freight give 121.00; with
    // 21.00 paid, 100.00 remains and the status is "O", while paying 121.00 leaves 0 cents and
    // gives "C".
    const double total = totalInc + p.freightInc;
    const double outstanding = total - p.amountPaid;
    auto head = db_.prepare(
        "insert into Purchases (CardRecordID, PurchaseNumber, PurchaseDate, "
        "SupplierInvoiceNumber, PurchaseType, PurchaseStatusID, IsTaxInclusive, DeliveryStatus, "
        "TotalLines, TaxExclusiveFreight, TaxInclusiveFreight, FreightTaxCodeID, TotalTax, "
        "TotalPaid, OutstandingBalance, Memo, Comment, CurrencyID, TransactionExchangeRate) "
        "values (?1, ?2, ?3, ?4, 'S', ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
        "?17, ?18)");
    head.bind(1, p.cardRecordId)
        .bind(2, number)
        .bind(3, p.date)
        .bind(4, p.suppliersNumber)
        .bind(5, std::string(cents(outstanding) > 0 ? "O" : "C"))
        .bind(6, std::string(p.inclusive ? "Y" : "N"))
        .bind(7, p.deliveryStatus)
        .bind(8, totalEx)
        .bind(9, p.freightEx)
        .bind(10, p.freightInc)
        .bind(11, p.freightTaxCodeId)
        .bind(12, totalTax)
        .bind(13, p.amountPaid)
        .bind(14, outstanding)
        .bind(15, p.memo)
        .bind(16, p.comment)
        .bind(17, p.currencyId)
        .bind(18, p.exchangeRate)
        .step();
    const std::int64_t purchaseId = db_.lastInsertRowId();
    auto lineInsert = db_.prepare(
        "insert into ServicePurchaseLines (PurchaseID, LineNumber, Description, AccountID, "
        "TaxExclusiveAmount, TaxInclusiveAmount, TaxAmount, TaxCodeID, JobID) values "
        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    std::int64_t lineNumber = 0;
    for (const PurchaseLine& line : p.lines) {
        lineInsert.reset();
        lineInsert.bind(1, purchaseId)
            .bind(2, ++lineNumber)
            .bind(3, line.description)
            .bind(4, line.accountId)
            .bind(5, line.exAmount)
            .bind(6, line.incAmount)
            .bind(7, line.taxAmount)
            .bind(8, line.taxCodeId)
            .bind(9, line.jobId)
            .step();
    }
}

void ImportEngine::writeCard(const CardImport& c) {
    // Looked up again at write time because a card written earlier in this commit may now match.
    std::optional<std::int64_t> existing = findSupplier(c.cardId, c.name);
    if (existing && !options_.updateDuplicateCards) {
        refuse("The card " + (c.cardId.empty() ? c.name : c.cardId) + " already exists",
               native::kDuplicateCard);
    }
    std::int64_t cardRecordId = 0;
    std::int64_t termsId = 0;
    if (existing) {
        cardRecordId = *existing;
        // An existing card's names and individual flag are replaced; its card ID is overwritten
        // only when one was given, so a blank ID keeps the stored one.
        auto update = db_.prepare("update Suppliers set Name = ?2, LastName = ?3, FirstName = ?4, "
                                  "IsIndividual = ?5 where CardRecordID = ?1");
        update.bind(1, cardRecordId)
            .bind(2, c.name)
            .bind(3, c.lastName)
            .bind(4, c.firstName)
            .bind(5, std::string(c.firstName.empty() ? "N" : "Y"))
            .step();
        if (!c.cardId.empty()) {
            auto setId =
                db_.prepare("update Suppliers set CardIdentification = ?2 where CardRecordID = ?1");
            setId.bind(1, cardRecordId).bind(2, c.cardId).step();
        }
        auto terms = db_.prepare("select TermsID from Suppliers where CardRecordID = ?1");
        terms.bind(1, cardRecordId);
        terms.step();
        termsId = terms.integer(0);
    } else {
        // A new CardRecordID is one above the highest in both Customers and Suppliers, so it does
        // not collide with either table.
        auto next = db_.prepare("select max(coalesce((select max(CardRecordID) from Customers), "
                                "0), coalesce((select max(CardRecordID) from Suppliers), 0)) + 1");
        next.step();
        cardRecordId = next.integer(0);
        auto insert = db_.prepare("insert into Suppliers (CardRecordID, CardIdentification, Name, "
                                  "LastName, FirstName, IsIndividual) values (?1, ?2, ?3, ?4, "
                                  "?5, ?6)");
        insert.bind(1, cardRecordId)
            .bind(2, c.cardId.empty() ? std::string("*None") : c.cardId)
            .bind(3, c.name)
            .bind(4, c.lastName)
            .bind(5, c.firstName)
            .bind(6, std::string(c.firstName.empty() ? "N" : "Y"))
            .step();
    }
    // Both a new card and an existing card without terms get a fresh Terms row with 'COD', linked
    // before any term field is set.
    if (termsId == 0) {
        db_.exec("insert into Terms (TermsOfPaymentID) values ('COD')");
        termsId = db_.lastInsertRowId();
        auto link = db_.prepare("update Suppliers set TermsID = ?2 where CardRecordID = ?1");
        link.bind(1, cardRecordId).bind(2, termsId).step();
    }
    if (c.paymentIsDue) {
        // The terms kind is found through TermsofPayment by its PaymentIsDue value; the subquery
        // yields NULL when no row has that value.
        auto kind = db_.prepare("update Terms set TermsOfPaymentID = (select TermsofPaymentID "
                                "from TermsofPayment where PaymentIsDue = ?2) where TermsID = ?1");
        kind.bind(1, termsId).bind(2, *c.paymentIsDue).step();
    }
    // Only fields the import gave are updated, one statement each, leaving the rest of the terms
    // as they were.
    auto setTerm = [&](const char* column, const Value& value) {
        auto st =
            db_.prepare(std::string("update Terms set ") + column + " = ?2 where TermsID = ?1");
        st.bind(1, termsId).bind(2, value).step();
    };
    if (c.discountDays) {
        setTerm("DiscountDays", *c.discountDays);
    }
    if (c.balanceDueDays) {
        setTerm("BalanceDueDays", *c.balanceDueDays);
    }
    if (c.percentDiscount) {
        setTerm("PercentDiscount", *c.percentDiscount);
    }
    auto setCard = [&](const char* column, const Value& value) {
        auto st = db_.prepare(std::string("update Suppliers set ") + column +
                              " = ?2 where CardRecordID = ?1");
        st.bind(1, cardRecordId).bind(2, value).step();
    };
    if (c.bankAccountNumber) {
        setCard("BankAccountNumber", *c.bankAccountNumber);
    }
    if (c.bankAccountName) {
        setCard("BankAccountName", *c.bankAccountName);
    }
    if (c.notes) {
        setCard("Notes", *c.notes);
    }
    if (c.currencyId) {
        setCard("CurrencyID", *c.currencyId);
    }
    for (std::size_t location = 0; location < 2; ++location) {
        const auto& fields = c.addresses[location];
        // For an existing card, locations with no address columns are left alone; a new card
        // always gets rows for both locations, even empty ones.
        if (fields.empty() && existing) {
            continue;
        }
        auto find =
            db_.prepare("select AddressID from Address where CardRecordID = ?1 and Location = ?2");
        find.bind(1, cardRecordId).bind(2, static_cast<std::int64_t>(location + 1));
        std::int64_t addressId = 0;
        // The address row for the location is reused when present, otherwise created, before its
        // fields are set one by one.
        if (find.step()) {
            addressId = find.integer(0);
        } else {
            auto add = db_.prepare("insert into Address (CardRecordID, Location) values (?1, ?2)");
            add.bind(1, cardRecordId).bind(2, static_cast<std::int64_t>(location + 1)).step();
            addressId = db_.lastInsertRowId();
        }
        for (const auto& [field, value] : fields) {
            // field names come from the import table definition, never from the statement
            auto st = db_.prepare("update Address set " + field + " = ?2 where AddressID = ?1");
            st.bind(1, addressId).bind(2, value).step();
        }
    }
}

} // namespace odbcmyob
