/*
 * Creates, opens and queries company files, which are SQLite databases holding the accounting
 * tables plus the driver's own settings, users and failure rows. createCompanyFile builds a file
 * in one transaction: schema, settings, reference data, optional demo data and the Administrator
 * password. It deletes the file again on any exception. openCompanyFile accepts only an existing
 * regular file that has the settings table and a valid edition. The remaining functions read
 * settings, store and check salted password hashes, and add or clear rows in odbcmyob_faults.
 */
#include "CompanyFile.h"

#include <filesystem>
#include <system_error>

#include "DriverError.h"
#include "PasswordHash.h"

namespace odbcmyob {

void createCompanyFile(const std::string& path, const CompanyOptions& options) {
    // Editions run from 0 to 3. Edition 2 gets VAT codes, GBP and a financial year ending in month
    // 3; every other edition gets GST tax codes, AUD and month 6.
    if (options.edition < 0 || options.edition > 3) {
        throw DriverError("HY000", "The edition must be 0, 1, 2 or 3");
    }
    std::error_code ec;
    // An error from exists (ec set) counts as "not existing", so this check only stops an
    // overwrite of a file it can see.
    if (std::filesystem::exists(path, ec)) {
        throw DriverError("HY000", "The file " + path + " already exists");
    }
    SqliteDb db = SqliteDb::open(path, true);
    try {
        // Write-ahead logging keeps a commit to one log append: the link commits once per
        // source transaction, and with a rollback journal each commit costs several syncs.
        db.exec("pragma journal_mode=wal");
        db.exec("begin");
        createSchema(db, options.edition);
        auto setting = db.prepare("insert into odbcmyob_company (Key, Value) values (?1, ?2)");
        // Writes three settings rows: the edition as decimal text, which companyEdition parses
        // back, the company name, and the local currency code.
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{kSettingEdition, integerText(options.edition)},
              {kSettingCompanyName, options.companyName},
              {kSettingLocalCurrency, options.edition == 2 ? "GBP" : "AUD"}}) {
            // reset lets the one prepared insert run again for the next pair.
            setting.reset();
            setting.bind(1, key).bind(2, value).step();
        }
        // MYOB's own record of the company, one row, which the link reads for its reports.
        auto information = db.prepare("insert into DataFileInformation (CompanyName, "
                                      "LastMonthInFinancialYear) values (?1, ?2)");
        // Edition 2 stores LastMonthInFinancialYear 3; every other edition stores 6.
        information.bind(1, options.companyName)
            .bind(2, std::int64_t{options.edition == 2 ? 3 : 6})
            .step();
        insertReferenceData(db, options.edition);
        if (options.demo) {
            insertDemoData(db, options.edition);
        }
        // The Administrator user is created in every new file, with an empty password when none
        // was given.
        setUserPassword(db, "Administrator", options.administratorPassword);
        db.exec("commit");
    } catch (...) {
        db = SqliteDb();
        std::filesystem::remove(path, ec);
        throw;
    }
}

SqliteDb openCompanyFile(const std::string& path) {
    if (path.empty()) {
        throw DriverError("08001",
                          "No company file was given: the connection string needs DATABASE=",
                          native::kCompanyFile);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw DriverError("08001", "The company file " + path + " was not found",
                          native::kCompanyFile);
    }
    SqliteDb db = SqliteDb::open(path, false);
    try {
        // Both checks here throw DriverError, and every DriverError from this block is replaced by
        // one message naming the file. A missing settings table and a bad edition therefore look
        // the same to the caller.
        if (!db.tableExists("odbcmyob_company")) {
            throw DriverError("08001", "", native::kCompanyFile);
        }
        companyEdition(db);
    } catch (const DriverError&) {
        throw DriverError("08001", "The file " + path + " is not a MYOB company file",
                          native::kCompanyFile);
    }
    return db;
}

std::string companySetting(SqliteDb& db, const std::string& key) {
    auto st = db.prepare("select Value from odbcmyob_company where Key = ?1");
    st.bind(1, key);
    // Settings.Key is the primary key, so at most one row matches. An absent key and an empty
    // value both yield an empty string.
    return st.step() ? st.text(0) : std::string();
}

int companyEdition(SqliteDb& db) {
    const auto edition = parseInteger(companySetting(db, kSettingEdition));
    if (!edition || *edition < 0 || *edition > 3) {
        throw DriverError("08001", "The company file has no valid edition", native::kCompanyFile);
    }
    return static_cast<int>(*edition);
}

void setUserPassword(SqliteDb& db, const std::string& user, const std::string& password) {
    // A new salt is made on every call, so changing a password also replaces the salt. The upsert
    // matches UserID without regard to case because that column is declared collate nocase.
    const std::string salt = makeSalt();
    auto st = db.prepare("insert into odbcmyob_users (UserID, Salt, PasswordHash) values "
                         "(?1, ?2, ?3) on conflict(UserID) do update set Salt = excluded.Salt, "
                         "PasswordHash = excluded.PasswordHash");
    st.bind(1, user).bind(2, salt).bind(3, hashPassword(salt, password)).step();
}

bool checkUserPassword(SqliteDb& db, const std::string& user, const std::string& password) {
    auto st = db.prepare("select Salt, PasswordHash from odbcmyob_users where UserID = ?1");
    st.bind(1, user);
    // An unknown user gives false, the same answer as a wrong password.
    if (!st.step()) {
        return false;
    }
    // The stored salt is hashed again with the given password, and the result is compared with the
    // stored hash.
    return hashPassword(st.text(0), password) == st.text(1);
}

void addFault(SqliteDb& db, const std::string& kind, int nth, const std::string& message) {
    auto st = db.prepare("insert into odbcmyob_faults (Kind, Nth, Message) values (?1, ?2, ?3)");
    st.bind(1, kind).bind(2, std::int64_t{nth}).bind(3, message).step();
}

void clearFaults(SqliteDb& db) {
    db.exec("delete from odbcmyob_faults");
}

} // namespace odbcmyob
