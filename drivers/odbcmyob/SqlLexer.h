#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace odbcmyob {

enum class TokenType {
    Word,             // a keyword or a plain identifier
    QuotedIdentifier, // "name" or [name]
    String,           // 'text' with '' standing for one apostrophe (text holds the value)
    Number,           // digits with an optional fraction and exponent, no sign
    Parameter,        // ?
    NamedParameter,   // :Name (text holds the name)
    Symbol,           // any other single character, or <=, >=, <>, !=, ||
};

struct Token {
    TokenType type;
    std::string text;
    std::size_t offset; // position in the statement text, for messages
};

// Splits a statement into tokens; comments and white space are dropped. An unterminated
// string or quoted name is refused with a message that names the position.
std::vector<Token> tokenize(std::string_view sql);

bool isWord(const Token& token, std::string_view word);
bool isSymbol(const Token& token, char symbol);

} // namespace odbcmyob
