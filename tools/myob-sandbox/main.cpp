// myob-sandbox: company files for the MYOB stand-in driver.
//
//   myob-sandbox create FILE --edition N [--demo] [--company NAME] [--admin-password PWD]
//   myob-sandbox register --odbcinst DIR [--name NAME] [--driver LIBRARY]
//   myob-sandbox sql FILE "STATEMENT"
//   myob-sandbox user FILE USERID [--password PWD]
//   myob-sandbox fault FILE --kind connect|statement|insert|commit|lock --nth N --message TEXT
//   myob-sandbox fault FILE --clear
//   myob-sandbox latency FILE --kind connect|prepare|insert|select|commit --ms N
//   myob-sandbox export journals|purchases FILE OUT.csv [--date-format PATTERN]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CompanyFile.h"
#include "DriverError.h"
#include "Text.h"

#include <QDate>
#include <QLocale>
#include <QString>

using namespace odbcmyob;

namespace {

// This is the driver section name that register writes when --name is not given.
const char* const kDefaultDriverName = "MYOB ODBC Driver (stand-in)";

// Holds the words after the command: positional words, options that took a value (a later repeat
// overwrites an earlier one), and bare flags in their order.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::vector<std::string> flags;

    std::optional<std::string> option(const std::string& name) const {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool flag(const std::string& name) const {
        for (const auto& f : flags) {
            if (f == name) {
                return true;
            }
        }
        return false;
    }
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parsing starts at argv[2] because argv[1] is the command. Only names in valueOptions take the
// next word; any other word starting with -- becomes a flag, so an unknown option is not an error
// here. For example, fault with "f.myo --clear" gives positional {f.myo} and flags {--clear}.
Arguments parseArguments(int argc, char** argv, const std::vector<std::string>& valueOptions) {
    Arguments args;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0) {
            bool takesValue = false;
            for (const auto& name : valueOptions) {
                takesValue = takesValue || name == arg;
            }
            if (takesValue) {
                // A value option given as the last word has nothing to take, which is a usage
                // error.
                if (i + 1 >= argc) {
                    throw UsageError(arg + " needs a value");
                }
                // The word after a value option is taken as its value even if it starts with --.
                args.options[arg] = argv[++i];
            } else {
                args.flags.push_back(arg);
            }
        } else {
            args.positional.push_back(arg);
        }
    }
    return args;
}

void usage(std::ostream& out) {
    out << "usage:\n"
           "  myob-sandbox create FILE --edition N [--demo] [--company NAME] "
           "[--admin-password PWD]\n"
           "  myob-sandbox register --odbcinst DIR [--name NAME] [--driver LIBRARY]\n"
           "  myob-sandbox sql FILE \"STATEMENT\"\n"
           "  myob-sandbox user FILE USERID [--password PWD]\n"
           "  myob-sandbox fault FILE --kind connect|statement|insert|commit|lock --nth N "
           "--message TEXT\n"
           "  myob-sandbox fault FILE --clear\n"
           "  myob-sandbox latency FILE --kind connect|prepare|insert|select|commit --ms N\n"
           "  myob-sandbox export journals|purchases FILE OUT.csv [--date-format PATTERN]\n";
}

// Looks for the driver library in the lib folder beside this executable's bin folder, found
// through /proc/self/exe; for example, /x/bin/myob-sandbox gives /x/lib/ plus the library name. If
// the link or the file is missing, it falls back to the path fixed at build time.
std::string driverLibraryPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = self.parent_path().parent_path() / "lib" / ODBCMYOB_LIBRARY_NAME;
        if (std::filesystem::exists(beside, ec)) {
            return std::filesystem::weakly_canonical(beside, ec).string();
        }
    }
    return ODBCMYOB_LIBRARY_PATH;
}

int create(const Arguments& args) {
    if (args.positional.size() != 1 || !args.option("--edition")) {
        throw UsageError("create needs FILE and --edition N");
    }
    // Text that is not a whole number and numbers outside 0 to 3 both end as usage errors.
    const auto edition = parseInteger(*args.option("--edition"));
    if (!edition || *edition < 0 || *edition > 3) {
        throw UsageError("--edition must be 0, 1, 2 or 3");
    }
    CompanyOptions options;
    options.edition = static_cast<int>(*edition);
    // --demo is a flag. --company and --admin-password are optional, and CompanyOptions' defaults
    // stay when they are absent.
    options.demo = args.flag("--demo");
    if (const auto name = args.option("--company")) {
        options.companyName = *name;
    }
    if (const auto password = args.option("--admin-password")) {
        options.administratorPassword = *password;
    }
    createCompanyFile(args.positional[0], options);
    std::cout << "Created " << args.positional[0] << " (edition " << options.edition
              << (options.demo ? ", demo data" : "") << ")\n";
    return 0;
}

// Writes the driver's section into DIR/odbcinst.ini, keeping every other section.
int registerDriver(const Arguments& args) {
    const auto dir = args.option("--odbcinst");
    if (!dir) {
        throw UsageError("register needs --odbcinst DIR");
    }
    const std::string name = args.option("--name").value_or(kDefaultDriverName);
    const std::string library = args.option("--driver").value_or(driverLibraryPath());
    // Creates the folder when it is missing, so the ini file can be written.
    std::filesystem::create_directories(*dir);
    const auto path = std::filesystem::path(*dir) / "odbcinst.ini";

    std::string kept;
    {
        std::ifstream in(path);
        std::string line;
        bool skipping = false;
        while (std::getline(in, line)) {
            const std::string t = trimmed(line);
            if (!t.empty() && t.front() == '[' && t.back() == ']') {
                // Every header line updates skipping, so only the matching section's lines are
                // dropped, its own header included.
                skipping = equalsNoCase(t.substr(1, t.size() - 2), name);
            }
            if (!skipping) {
                kept += line + "\n";
            }
        }
    }
    // Ends the kept text with a blank line before the new section, unless it already ends with
    // one.
    if (!kept.empty() && kept.size() >= 2 && kept.substr(kept.size() - 2) != "\n\n") {
        kept += "\n";
    }
    // The whole file is written to a .tmp file beside it and then renamed over the original. A
    // failed write throws before the original is touched.
    const auto temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << kept << "[" << name << "]\n"
            << "Description=MYOB stand-in ODBC driver (SQLite company files)\n"
            << "Driver=" << library << "\n"
            << "Driver64=" << library << "\n"
            << "FileUsage=1\n";
        if (!out) {
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    std::filesystem::rename(temporary, path);
    std::cout << "Registered \"" << name << "\" (" << library << ") in " << path.string() << "\n";
    return 0;
}

// Runs one statement directly on the company file (the driver is not involved, so this can
// also set up what a test needs: an inactive account, a second card, a fault).
int sql(const Arguments& args) {
    // Takes exactly a file and one statement text.
    if (args.positional.size() != 2) {
        throw UsageError("sql needs FILE and a statement");
    }
    SqliteDb db = openCompanyFile(args.positional[0]);
    const std::string text = args.positional[1];
    sqlite3_stmt* raw = nullptr;
    const char* tail = text.c_str();
    int total = 0;
    // The text may hold several statements. Each prepare stops at the end of one statement and
    // sets tail to the rest, and the loop runs until nothing is left.
    while (tail != nullptr && *tail != '\0') {
        if (sqlite3_prepare_v2(db.handle(), tail, -1, &raw, &tail) != SQLITE_OK) {
            throw std::runtime_error(db.errorMessage());
        }
        // Only whitespace or a comment remained, and SQLite gives no statement for those.
        if (raw == nullptr) {
            break;
        }
        SqliteStatement st(db.handle(), raw);
        const int columns = st.columnCount();
        // Queries print a header of column names joined by |, then one line per row, with NULL
        // shown as empty. For example, "select count(*) from T" prints "count(*)" and then the
        // number, which DemoLinkFolder::count reads from the second line.
        if (columns > 0) {
            for (int i = 0; i < columns; ++i) {
                std::cout << (i > 0 ? "|" : "") << sqlite3_column_name(raw, i);
            }
            std::cout << "\n";
        }
        while (st.step()) {
            for (int i = 0; i < columns; ++i) {
                std::cout << (i > 0 ? "|" : "") << (st.isNullColumn(i) ? "" : st.text(i));
            }
            std::cout << "\n";
        }
        total += sqlite3_changes(db.handle());
        // Statements without result columns report how many rows they changed instead.
        if (columns == 0) {
            std::cout << sqlite3_changes(db.handle()) << " row(s) changed\n";
        }
    }
    (void)total;
    return 0;
}

int user(const Arguments& args) {
    if (args.positional.size() != 2) {
        throw UsageError("user needs FILE and USERID");
    }
    SqliteDb db = openCompanyFile(args.positional[0]);
    // A missing --password gives an empty string.
    setUserPassword(db, args.positional[1], args.option("--password").value_or(std::string()));
    std::cout << "User " << args.positional[1] << " set\n";
    return 0;
}

int fault(const Arguments& args) {
    if (args.positional.size() != 1) {
        throw UsageError("fault needs FILE");
    }
    SqliteDb db = openCompanyFile(args.positional[0]);
    // --clear wins: it removes the faults and ignores any other option.
    if (args.flag("--clear")) {
        clearFaults(db);
        std::cout << "Faults cleared\n";
        return 0;
    }
    const auto kind = args.option("--kind");
    if (!kind || (*kind != "connect" && *kind != "statement" && *kind != "insert" &&
                  *kind != "commit" && *kind != "lock")) {
        throw UsageError("--kind must be connect, statement, insert, commit or lock");
    }
    // --nth defaults to 1; 0 is accepted and means every time.
    const auto nth = parseInteger(args.option("--nth").value_or("1"));
    if (!nth || *nth < 0) {
        throw UsageError("--nth must be a whole number, 0 for every time");
    }
    // A missing --message gets a default text.
    addFault(db, *kind, static_cast<int>(*nth),
             args.option("--message").value_or("Injected failure"));
    std::cout << "Fault added: " << *kind << " " << *nth << "\n";
    return 0;
}

// Sets the latency of one kind of call (0 for none), in place of the one set before.
int latency(const Arguments& args) {
    if (args.positional.size() != 1) {
        throw UsageError("latency needs FILE");
    }
    const auto kind = args.option("--kind");
    if (!kind || (*kind != "connect" && *kind != "prepare" && *kind != "insert" &&
                  *kind != "select" && *kind != "commit")) {
        throw UsageError("--kind must be connect, prepare, insert, select or commit");
    }
    // The range 0 to 600000 is checked before the file is opened, so a bad value leaves the file
    // untouched.
    const auto ms = parseInteger(args.option("--ms").value_or(""));
    if (!ms || *ms < 0 || *ms > 600000) {
        throw UsageError("--ms must be a whole number of milliseconds from 0 to 600000");
    }
    SqliteDb db = openCompanyFile(args.positional[0]);
    // Latencies share the faults table under a kind such as "latency-commit", with the
    // milliseconds passed where fault passes its nth. Deleting the old row first keeps one latency
    // per kind.
    const std::string rowKind = "latency-" + *kind;
    db.prepare("delete from odbcmyob_faults where Kind = ?1").bind(1, rowKind).step();
    addFault(db, rowKind, static_cast<int>(*ms), std::string());
    std::cout << "Latency set: " << *kind << " " << *ms << " ms\n";
    return 0;
}

// A field of an export line: quoted when it holds a comma, a quote or a line break, with a
// quote inside written twice.
std::string csvField(const std::string& field) {
    // For example, a,b is written as "a,b", and say "hi" is written as "say ""hi""".
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// The short date form of the regional settings with the year in four digits, as MYOB writes
// dates into its exports (and as the link renders the dates it compares).
QString regionalDatePattern() {
    // Rewrites the short date pattern so each run of y, whatever its length, becomes yyyy, while
    // text inside single quotes stays as it is. For example, d/MM/yy gives d/MM/yyyy.
    const QString pattern = QLocale::system().dateFormat(QLocale::ShortFormat);
    QString widened;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // A quote switches literal text on or off. The quote itself is copied through as well,
            // so the quoting survives in the pattern.
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('y')) {
            // Skips the rest of the y run, so yy and yyyy each become exactly one yyyy.
            while (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('y')) {
                ++i;
            }
            widened += QStringLiteral("yyyy");
            continue;
        }
        widened += c;
    }
    return widened;
}

std::string amountText(double amount) {
    char buffer[64];
    // Always two decimals; for example, 12.5 gives 12.50.
    std::snprintf(buffer, sizeof buffer, "%.2f", amount);
    return buffer;
}

// Writes general journal lines or service purchase lines the way MYOB's export does: comma
// separated, a header record, one record per line.
int exportFile(const Arguments& args) {
    if (args.positional.size() != 3 ||
        (args.positional[0] != "journals" && args.positional[0] != "purchases")) {
        throw UsageError("export needs journals or purchases, FILE and OUT.csv");
    }
    const bool journals = args.positional[0] == "journals";
    SqliteDb db = openCompanyFile(args.positional[1]);
    // --date-format overrides the regional pattern.
    const QString pattern = args.option("--date-format")
                                ? QString::fromStdString(*args.option("--date-format"))
                                : regionalDatePattern();
    const QLocale locale = QLocale::system();
    const auto dateText = [&](const std::string& iso) {
        const QDate date = QDate::fromString(QString::fromStdString(iso), Qt::ISODate);
        // Text that is not an ISO date passes through unchanged.
        return date.isValid() ? locale.toString(date, pattern).toStdString() : iso;
    };
    // A company file with a VATCodes table uses the VAT names for the tax table, its code column
    // and its key; otherwise the Tax names are used.
    const bool vat = db.tableExists("VATCodes");
    const std::string taxTable = vat ? "VATCodes" : "TaxCodes";
    const std::string taxCode = vat ? "VATCode" : "TaxCode";
    const std::string taxId = vat ? "VATCodeID" : "TaxCodeID";

    std::vector<std::string> header;
    std::string query;
    if (journals) {
        header = {"Journal Number", "Date",          "Memo",      "Account Number",
                  "Debit Amount",   "Credit Amount", "Job",       "Allocation Memo",
                  "Tax Code",       "Tax Amount",    "Inclusive", "Currency Code",
                  "Exchange Rate"};
        // Left joins keep a line even when its job, tax code or currency is missing, and coalesce
        // turns those into empty text. Lines come out in journal order, then by line number.
        query = "select j.GeneralJournalNumber, j.Date, j.Memo, a.AccountNumber, l.IsDebit, "
                "l.TaxInclusiveAmount, coalesce(b.JobNumber, ''), coalesce(l.Memo, ''), "
                "coalesce(t." +
                taxCode +
                ", ''), l.TaxAmount, j.IsTaxInclusive, "
                "coalesce(c.CurrencyCode, ''), j.TransactionExchangeRate "
                "from GeneralJournals j join GeneralJournalLines l "
                "on l.GeneralJournalID = j.GeneralJournalID "
                "left join Accounts a on a.AccountID = l.AccountID "
                "left join Jobs b on b.JobID = l.JobID "
                "left join " +
                taxTable + " t on t." + taxId +
                " = l.TaxCodeID "
                "left join Currency c on c.CurrencyID = j.CurrencyID "
                "order by j.GeneralJournalID, l.LineNumber";
    } else {
        header = {
            "Co./Last Name",  "First Name",   "Purchase No.", "Date",        "Supplier Invoice No.",
            "Inclusive",      "Memo",         "Description",  "Account No.", "Amount",
            "Inc-Tax Amount", "Job",          "Tax Code",     "Tax Amount",  "Comment",
            "Currency Code",  "Exchange Rate"};
        // The supplier name falls back to the card's Name when LastName is null.
        query = "select coalesce(s.LastName, s.Name), coalesce(s.FirstName, ''), "
                "p.PurchaseNumber, p.PurchaseDate, coalesce(p.SupplierInvoiceNumber, ''), "
                "p.IsTaxInclusive, coalesce(p.Memo, ''), coalesce(l.Description, ''), "
                "coalesce(a.AccountNumber, ''), l.TaxExclusiveAmount, l.TaxInclusiveAmount, "
                "coalesce(b.JobNumber, ''), coalesce(t." +
                taxCode +
                ", ''), l.TaxAmount, "
                "coalesce(p.Comment, ''), coalesce(c.CurrencyCode, ''), "
                "p.TransactionExchangeRate "
                "from Purchases p join ServicePurchaseLines l on l.PurchaseID = p.PurchaseID "
                "left join Suppliers s on s.CardRecordID = p.CardRecordID "
                "left join Accounts a on a.AccountID = l.AccountID "
                "left join Jobs b on b.JobID = l.JobID "
                "left join " +
                taxTable + " t on t." + taxId +
                " = l.TaxCodeID "
                "left join Currency c on c.CurrencyID = p.CurrencyID "
                "order by p.PurchaseID, l.LineNumber";
    }
    // Binary mode writes the \r\n record ends exactly as given on every platform.
    std::ofstream out(args.positional[2], std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot write " + args.positional[2]);
    }
    const auto writeRecord = [&out](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            out << (i > 0 ? "," : "") << csvField(fields[i]);
        }
        out << "\r\n";
    };
    writeRecord(header);
    SqliteStatement st = db.prepare(query);
    int records = 0;
    while (st.step()) {
        std::vector<std::string> fields;
        if (journals) {
            // IsDebit holds Y for a debit. The tax-inclusive amount goes in the Debit or the
            // Credit column accordingly, and the other column is left empty.
            const bool debit = st.text(4) == "Y";
            const std::string amount = amountText(st.real(5));
            // Fields follow the header's order. The exchange rate goes through std::to_string, so
            // 1 is written as 1.000000, while amounts keep two decimals.
            fields = {st.text(0),
                      dateText(st.text(1)),
                      st.text(2),
                      st.text(3),
                      debit ? amount : "",
                      debit ? "" : amount,
                      st.text(6),
                      st.text(7),
                      st.text(8),
                      amountText(st.real(9)),
                      st.text(10),
                      st.text(11),
                      std::to_string(st.real(12))};
        } else {
            fields = {st.text(0),
                      st.text(1),
                      st.text(2),
                      dateText(st.text(3)),
                      st.text(4),
                      st.text(5),
                      st.text(6),
                      st.text(7),
                      st.text(8),
                      amountText(st.real(9)),
                      amountText(st.real(10)),
                      st.text(11),
                      st.text(12),
                      amountText(st.real(13)),
                      st.text(14),
                      st.text(15),
                      std::to_string(st.real(16))};
        }
        writeRecord(fields);
        ++records;
    }
    // Closing flushes the file, so a write that fails only at the end is still reported as an
    // error.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + args.positional[2]);
    }
    std::cout << "Exported " << records << " " << (journals ? "journal" : "purchase")
              << " line(s) to " << args.positional[2] << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // With no command, the usage text goes to stderr and the exit code is 2, the same as for every
    // usage error.
    if (argc < 2) {
        usage(std::cerr);
        return 2;
    }
    const std::string command = argv[1];
    try {
        // Each command passes its own list of options that take a value; any other word starting
        // with -- becomes a flag.
        if (command == "create") {
            return create(
                parseArguments(argc, argv, {"--edition", "--company", "--admin-password"}));
        }
        if (command == "register") {
            return registerDriver(parseArguments(argc, argv, {"--odbcinst", "--name", "--driver"}));
        }
        if (command == "sql") {
            return sql(parseArguments(argc, argv, {}));
        }
        if (command == "user") {
            return user(parseArguments(argc, argv, {"--password"}));
        }
        if (command == "fault") {
            return fault(parseArguments(argc, argv, {"--kind", "--nth", "--message"}));
        }
        if (command == "latency") {
            return latency(parseArguments(argc, argv, {"--kind", "--ms"}));
        }
        if (command == "export") {
            return exportFile(parseArguments(argc, argv, {"--date-format"}));
        }
        // help is the only path that prints the usage text to stdout and exits with 0.
        if (command == "--help" || command == "help") {
            usage(std::cout);
            return 0;
        }
        std::cerr << "myob-sandbox: unknown command " << command << "\n";
        usage(std::cerr);
        return 2;
    } catch (const UsageError& e) {
        std::cerr << "myob-sandbox: " << e.what() << "\n";
        usage(std::cerr);
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "myob-sandbox: " << e.what() << "\n";
        return 1;
    }
}
