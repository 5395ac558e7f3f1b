#pragma once

#include <string>

#include "Sqlite.h"

namespace odbcmyob {

// Setting keys of a company file (table odbcmyob_company).
inline constexpr const char* kSettingEdition = "Edition";
inline constexpr const char* kSettingCompanyName = "CompanyName";
inline constexpr const char* kSettingLocalCurrency = "LocalCurrency";

struct CompanyOptions {
    int edition = 0;
    bool demo = false;
    std::string companyName = "Sandbox Company";
    std::string administratorPassword; // MYOB's default: the Administrator has none
};

// Creates a new company file; refuses to overwrite an existing file.
void createCompanyFile(const std::string& path, const CompanyOptions& options);

// The parts of a company file's layout (CompanySchema.cpp, DemoData.cpp).
void createSchema(SqliteDb& db, int edition);
void insertReferenceData(SqliteDb& db, int edition);
void insertDemoData(SqliteDb& db, int edition);

// Opens an existing company file: a missing path or a file that is no company file is refused
// with a message naming it; nothing is ever created.
SqliteDb openCompanyFile(const std::string& path);
int companyEdition(SqliteDb& db);
std::string companySetting(SqliteDb& db, const std::string& key);

// Adds the user or changes the password of an existing one (user ids ignore letter case).
void setUserPassword(SqliteDb& db, const std::string& user, const std::string& password);
bool checkUserPassword(SqliteDb& db, const std::string& user, const std::string& password);

// Fault injection rows (table odbcmyob_faults): kind is connect, statement, insert or commit.
void addFault(SqliteDb& db, const std::string& kind, int nth, const std::string& message);
void clearFaults(SqliteDb& db);

} // namespace odbcmyob
