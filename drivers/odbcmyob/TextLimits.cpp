/*
 * Turns UTF-8 text into the form a company file keeps, then checks it against a column's character
 * limit. nextCharacter walks the text one character at a time. storedText uses it to replace
 * characters outside code page 1252 with "?", and characterCount and firstCharacters count and cut
 * by the same characters, so a malformed byte always counts as one. fitText chains them: it takes
 * the stored form first, then compares its length with the limit, and refuses or cuts according to
 * the LongText mode.
 */
#include "TextLimits.h"

#include <array>

#include "DriverError.h"
#include "Text.h"

namespace odbcmyob {

namespace {

// Code page 1252 differs from Latin-1 only in 0x80-0x9F; the five bytes it leaves unassigned
// stand for the control characters of the same value, as Windows reads them.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool inCp1252(char32_t cp) {
    // ASCII and 0xA0-0xFF are the same code points in Latin-1 and 1252. Any other code point must
    // appear in the table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return true;
    }
    for (const char32_t c : kCp1252High) {
        if (c == cp) {
            return true;
        }
    }
    return false;
}

// The length of the UTF-8 sequence at the start of text, and its code point; a byte that
// starts no valid sequence is one character of its own (returned as U+FFFD).
std::size_t nextCharacter(std::string_view text, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t extra = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // C0, C1 and F5 upward start no sequence here, so those bytes fall to the one-byte U+FFFD
    // case.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    // A sequence that would run past the end counts as one bad byte.
    if (text.size() <= extra) {
        cp = 0xFFFD;
        return 1;
    }
    for (std::size_t i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    return 1 + extra;
}

} // namespace

LongText longTextMode(std::string_view setting) {
    // Only "CUT", in any case and with surrounding spaces trimmed, selects cutting. Anything else,
    // including an empty setting, refuses.
    return equalsNoCase(trimmed(setting), "CUT") ? LongText::Cut : LongText::Refuse;
}

std::size_t importTextLimit(Role role) {
    switch (role) {
    case Role::JournalNumber:
    case Role::PurchaseNumber:
        return 8;
    case Role::Memo:
    case Role::AllocationMemo:
    case Role::Description:
    case Role::Comment:
    case Role::Notes:
    case Role::Address:
        return 255;
    case Role::CoLastName:
        return 50;
    case Role::FirstName:
    case Role::SuppliersNumber:
    case Role::BankAccountNumber:
        return 20;
    case Role::CardID:
    case Role::Job:
        return 15;
    case Role::TaxCode:
    case Role::FreightTaxCode:
    case Role::CurrencyCode:
        return 3;
    case Role::AccountNumber:
        return 6; // five digits and a separator after the first
    case Role::BankAccountName:
        return 32;
    case Role::Reporting:
    case Role::Inclusive:
    case Role::DeliveryStatus:
        return 1;
    default:
        break;
    }
    // Roles not listed return 0, which fitText treats as no limit.
    return 0;
}

std::string storedText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        char32_t cp = 0;
        const std::size_t length = nextCharacter(utf8, cp);
        // A kept character is copied as its original bytes, so the result stays UTF-8. A malformed
        // byte, read as U+FFFD, becomes '?'.
        if (inCp1252(cp) && cp != 0xFFFD) {
            out.append(utf8.substr(0, length));
        } else {
            out.push_back('?');
        }
        utf8.remove_prefix(length);
    }
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    while (!utf8.empty()) {
        char32_t cp = 0;
        utf8.remove_prefix(nextCharacter(utf8, cp));
        ++count;
    }
    return count;
}

std::string firstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t bytes = 0;
    // The loop stops after count characters or at the end, so it never splits a sequence, and a
    // count beyond the text returns the text whole.
    for (std::size_t i = 0; i < count && bytes < utf8.size(); ++i) {
        char32_t cp = 0;
        bytes += nextCharacter(utf8.substr(bytes), cp);
    }
    return std::string(utf8.substr(0, bytes));
}

std::string fitText(const std::string& column, std::string_view utf8, std::size_t limit,
                    LongText mode) {
    std::string stored = storedText(utf8);
    // The limit applies to the stored form and counts characters, not bytes: 'café' is five bytes
    // but four characters.
    if (limit == 0 || characterCount(stored) <= limit) {
        return stored;
    }
    if (mode == LongText::Cut) {
        // With a limit of 3, "ABCDE" becomes "ABC".
        return firstCharacters(stored, limit);
    }
    throw DriverError("22001",
                      "String data, right truncated: " + column + " holds at most " +
                          integerText(static_cast<std::int64_t>(limit)) + " characters",
                      native::kTextTooLong);
}

} // namespace odbcmyob
