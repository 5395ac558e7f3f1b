/*
 * Splits SQL text into tokens: words, quoted names, text values, numbers, ? and :name parameters,
 * and symbols. Each token records the byte offset where it starts, and whitespace and both comment
 * forms are skipped. Errors report a 1-based character position and describe an INSERT statement.
 * isWord and isSymbol compare tokens ignoring case for words and exactly for one-character
 * symbols.
 */
#include "SqlLexer.h"

#include "DriverError.h"
#include "Text.h"

namespace odbcmyob {

namespace {

bool isWordStart(char c) {
    // Bytes at or above 0x80 count as word characters, so UTF-8 letters in an unquoted name stay
    // in one word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isWordChar(char c) {
    // Digits and $ may continue a word but not start one.
    return isWordStart(c) || (c >= '0' && c <= '9') || c == '$';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void syntaxError(const std::string& what, std::size_t offset) {
    // The offset is converted to 1-based, so an error at byte 0 reports character 1; multibyte
    // characters count one per byte.
    throw DriverError("42000",
                      "Syntax error in INSERT statement: " + what + " at character " +
                          integerText(static_cast<std::int64_t>(offset + 1)),
                      native::kSyntax);
}

} // namespace

bool isWord(const Token& token, std::string_view word) {
    return token.type == TokenType::Word && equalsNoCase(token.text, word);
}

bool isSymbol(const Token& token, char symbol) {
    return token.type == TokenType::Symbol && token.text.size() == 1 && token.text[0] == symbol;
}

std::vector<Token> tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        // A "--" comment runs to the newline, which is then skipped as whitespace, or to the end
        // of the text.
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            if (end == std::string_view::npos) {
                syntaxError("unterminated comment", i);
            }
            i = end + 2;
            continue;
        }
        const std::size_t start = i;
        // Inside a text value a doubled apostrophe gives one apostrophe, so 'O''Brien' yields
        // O'Brien. The token's offset is that of the opening quote.
        if (c == '\'') {
            std::string value;
            ++i;
            for (;;) {
                if (i >= n) {
                    syntaxError(
                        "unterminated text value (an apostrophe inside a value is written twice)",
                        start);
                }
                if (sql[i] == '\'') {
                    if (i + 1 < n && sql[i + 1] == '\'') {
                        value += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += sql[i++];
            }
            tokens.push_back({TokenType::String, std::move(value), start});
            continue;
        }
        if (c == '"' || c == '[' || c == '`') {
            // Quoted names may use "...", `...` or [...]; doubling escapes the closing character
            // for " and ` but not for ], where the first ] always ends the name.
            const char close = c == '[' ? ']' : c;
            std::string value;
            ++i;
            for (;;) {
                if (i >= n) {
                    syntaxError("unterminated quoted name", start);
                }
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < n && sql[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += sql[i++];
            }
            tokens.push_back({TokenType::QuotedIdentifier, std::move(value), start});
            continue;
        }
        // A number is digits, an optional fraction, and an exponent only when a digit follows the
        // e and its optional sign; a leading "." is allowed, as in .5.
        if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(sql[i + 1]))) {
            while (i < n && isDigit(sql[i])) {
                ++i;
            }
            if (i < n && sql[i] == '.') {
                ++i;
                while (i < n && isDigit(sql[i])) {
                    ++i;
                }
            }
            if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < n && (sql[j] == '+' || sql[j] == '-')) {
                    ++j;
                }
                if (j < n && isDigit(sql[j])) {
                    i = j;
                    while (i < n && isDigit(sql[i])) {
                        ++i;
                    }
                }
            }
            // A word character straight after a number is an error, and the message shows the text
            // through that character: "12abc" reports '12a'.
            if (i < n && isWordChar(sql[i])) {
                syntaxError("unquoted text '" + std::string(sql.substr(start, i + 1 - start)) + "'",
                            start);
            }
            tokens.push_back({TokenType::Number, std::string(sql.substr(start, i - start)), start});
            continue;
        }
        if (isWordStart(c)) {
            while (i < n && isWordChar(sql[i])) {
                ++i;
            }
            tokens.push_back({TokenType::Word, std::string(sql.substr(start, i - start)), start});
            continue;
        }
        if (c == '?') {
            tokens.push_back({TokenType::Parameter, "?", start});
            ++i;
            continue;
        }
        // A ":" followed by a word start is a named parameter whose text leaves out the colon; a
        // lone ":" falls through to become a symbol.
        if (c == ':' && i + 1 < n && isWordStart(sql[i + 1])) {
            ++i;
            const std::size_t nameStart = i;
            while (i < n && isWordChar(sql[i])) {
                ++i;
            }
            tokens.push_back({TokenType::NamedParameter,
                              std::string(sql.substr(nameStart, i - nameStart)), start});
            continue;
        }
        if (i + 1 < n) {
            const std::string_view two = sql.substr(i, 2);
            // The two-character operators are matched before the single-character fallback, so
            // "<=" is one token and not "<" and "=".
            if (two == "<=" || two == ">=" || two == "<>" || two == "!=" || two == "||") {
                tokens.push_back({TokenType::Symbol, std::string(two), start});
                i += 2;
                continue;
            }
        }
        // Any other byte becomes a one-character symbol without an error, leaving the parser to
        // reject it.
        tokens.push_back({TokenType::Symbol, std::string(1, c), start});
        ++i;
    }
    return tokens;
}

} // namespace odbcmyob
