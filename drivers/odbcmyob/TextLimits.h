#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ImportTables.h"

namespace odbcmyob {

// What MYOB does with a text value longer than its field: refuse the row (the default) or
// keep the first characters, as some MYOB versions do (connection string TEXT_TOO_LONG=CUT,
// or the environment variable ODBCMYOB_TEXT_TOO_LONG=CUT).
enum class LongText { Refuse, Cut };

LongText longTextMode(std::string_view setting);

// The most characters MYOB holds in a text column of an import table; 0 for columns that hold
// no text. MYOB's published import field limits; see the driver's README for each figure.
std::size_t importTextLimit(Role role);

// The most characters the last name of an individual holds (one with a first name); a company
// name holds importTextLimit(.., CoLastName).
inline constexpr std::size_t kIndividualLastNameLimit = 30;
// The address lines of one address, together with the line breaks between them.
inline constexpr std::size_t kAddressLinesLimit = 255;

// UTF-8 text as a company file stores it: code page 1252, each character outside it "?"
// (bytes that are no UTF-8 count as one character each).
std::string storedText(std::string_view utf8);
std::size_t characterCount(std::string_view utf8);
std::string firstCharacters(std::string_view utf8, std::size_t count);

// The stored form of a value for a column that holds at most limit characters: refused with
// SQLSTATE 22001 "String data, right truncated: <column> holds at most <n> characters", or
// cut to the limit. A limit of 0 means none.
std::string fitText(const std::string& column, std::string_view utf8, std::size_t limit,
                    LongText mode);

} // namespace odbcmyob
