/*
 * Splits an ODBC connection string into key/value pairs in their order and looks keys up without
 * regard to case. parse walks the text once, left to right, keeping duplicate keys and keys with
 * no value; get returns the first match.
 */
#include "ConnectionString.h"

#include "DriverError.h"
#include "Text.h"

namespace odbcmyob {

ConnectionAttributes ConnectionAttributes::parse(std::string_view text) {
    ConnectionAttributes result;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const std::size_t keyStart = i;
        while (i < n && text[i] != '=' && text[i] != ';') {
            ++i;
        }
        // Keys are trimmed but plain values are not. "DATABASE = a.db" gives the key DATABASE and
        // the value " a.db", with its leading blank.
        const std::string key = trimmed(text.substr(keyStart, i - keyStart));
        if (i >= n || text[i] == ';') {
            // A piece without "=" (or an empty piece between two semicolons) carries nothing.
            if (!key.empty()) {
                result.items_.emplace_back(key, std::string());
            }
            ++i;
            continue;
        }
        ++i; // "="
        std::size_t look = i;
        while (look < n && text[look] == ' ') {
            ++look;
        }
        std::string value;
        // A braced value ends at the first lone "}". "{a}}b;c}" yields a}b;c, and only blanks may
        // follow the closing brace before the next semicolon.
        if (look < n && text[look] == '{') {
            i = look + 1;
            bool closed = false;
            while (i < n) {
                if (text[i] == '}') {
                    if (i + 1 < n && text[i + 1] == '}') {
                        value += '}';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // An unclosed brace, or other text after the closing brace, fails with 08001 rather
            // than guessing where the value ends.
            if (!closed) {
                throw DriverError(
                    "08001", "The connection string has an unclosed brace in the value of " + key);
            }
            while (i < n && text[i] != ';') {
                if (text[i] != ' ') {
                    throw DriverError("08001", "The connection string has text after the "
                                               "closing brace of the value of " +
                                                   key);
                }
                ++i;
            }
        } else {
            const std::size_t valueStart = i;
            while (i < n && text[i] != ';') {
                ++i;
            }
            value = std::string(text.substr(valueStart, i - valueStart));
        }
        // Skips the semicolon. At the end of the text this takes i past n, which ends the loop.
        ++i; // ";"
        if (!key.empty()) {
            result.items_.emplace_back(key, std::move(value));
        }
    }
    return result;
}

std::optional<std::string> ConnectionAttributes::get(std::string_view key) const {
    // The first occurrence counts, as with the driver manager.
    for (const auto& [k, v] : items_) {
        if (equalsNoCase(k, key)) {
            return v;
        }
    }
    return std::nullopt;
}

} // namespace odbcmyob
