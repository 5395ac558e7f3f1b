/*
 * Parses an INSERT statement into a table name, an optional column list, rows of literal or
 * parameter values, and a parameter count, working from the tokens that tokenize produces. Parser
 * walks the tokens once with a single cursor. The expect helpers advance the cursor, and any
 * mismatch reaches fail, which throws a syntax DriverError naming what was expected, the token
 * found and its 1-based character position. leadingKeyword works on its own: it reads the first
 * word of any statement, skipping whitespace, opening brackets and comments.
 */
#include "InsertStatement.h"

#include <map>

#include "DriverError.h"
#include "SqlLexer.h"

namespace odbcmyob {

namespace {

class Parser {
public:
    // The whole text is tokenized up front, and sql_ is only a view, so the caller's text must
    // outlive the Parser; fail uses sql_ only for its length.
    explicit Parser(std::string_view sql) : sql_(sql), tokens_(tokenize(sql)) {}

    InsertStatement parse() {
        InsertStatement statement;
        expectWord("INSERT");
        expectWord("INTO");
        // The column list is optional; without one, rows are not checked against a column count.
        statement.table = name("a table name");
        if (peekSymbol('(')) {
            ++pos_;
            for (;;) {
                statement.columns.push_back(name("a column name"));
                if (peekSymbol(',')) {
                    ++pos_;
                    continue;
                }
                expectSymbol(')');
                break;
            }
        }
        expectWord("VALUES");
        expectSymbol('(');
        // A second "(" right after "VALUES (" chooses the bracketed form, so VALUES
        // ((1,'a'),(2,'b')) gives two rows, as VALUES (1,'a'),(2,'b') does in the other branch.
        if (peekSymbol('(')) {
            // MYOB's form: all rows inside one pair of brackets.
            for (;;) {
                expectSymbol('(');
                statement.rows.push_back(values());
                expectSymbol(')');
                if (peekSymbol(',')) {
                    ++pos_;
                    continue;
                }
                expectSymbol(')');
                break;
            }
        } else {
            statement.rows.push_back(values());
            expectSymbol(')');
            while (peekSymbol(',')) {
                ++pos_;
                expectSymbol('(');
                statement.rows.push_back(values());
                expectSymbol(')');
            }
        }
        // Trailing semicolons are allowed; any other token after the rows is refused.
        while (peekSymbol(';')) {
            ++pos_;
        }
        if (pos_ < tokens_.size()) {
            fail("the end of the statement");
        }
        // When columns are named, every row must have exactly that many values; for example, a
        // first row with 3 values for 4 columns gives "Row 1 has 3 values for 4 columns" with
        // state 21S01.
        for (std::size_t r = 0; r < statement.rows.size(); ++r) {
            const std::size_t count = statement.rows[r].size();
            if (!statement.columns.empty() && count != statement.columns.size()) {
                throw DriverError(
                    "21S01",
                    "Row " + integerText(static_cast<std::int64_t>(r + 1)) + " has " +
                        integerText(static_cast<std::int64_t>(count)) + " values for " +
                        integerText(static_cast<std::int64_t>(statement.columns.size())) +
                        " columns",
                    native::kSyntax);
            }
        }
        statement.parameterCount = parameterCount_;
        return statement;
    }

private:
    // A row needs at least one value, so "()" fails in value, which finds ")" where a value should
    // be.
    std::vector<InsertValue> values() {
        std::vector<InsertValue> row;
        for (;;) {
            row.push_back(value());
            if (peekSymbol(',')) {
                ++pos_;
                continue;
            }
            return row;
        }
    }

    InsertValue value() {
        if (pos_ >= tokens_.size()) {
            fail("a value");
        }
        const Token& token = tokens_[pos_];
        InsertValue v;
        switch (token.type) {
        case TokenType::String:
            v.literal = token.text;
            ++pos_;
            return v;
        case TokenType::Parameter:
            v.isParameter = true;
            // Each "?" takes the next index in order of appearance.
            v.parameterIndex = parameterCount_++;
            ++pos_;
            return v;
        case TokenType::NamedParameter: {
            v.isParameter = true;
            // Named markers are matched ignoring case, and a repeated name reuses its first index;
            // for example, ":a, ?, :A" gives indexes 0, 1, 0 and a parameterCount of 2.
            const auto found = named_.find(upperAscii(token.text));
            if (found != named_.end()) {
                v.parameterIndex = found->second;
            } else {
                v.parameterIndex = parameterCount_++;
                named_[upperAscii(token.text)] = v.parameterIndex;
            }
            ++pos_;
            return v;
        }
        case TokenType::Number:
            return number(false);
        case TokenType::Symbol:
            // A sign counts only when the next token is a number, and it is folded into that
            // number, so "-" followed by 5 gives the literal -5 with literalText "-5".
            if ((token.text == "-" || token.text == "+") && pos_ + 1 < tokens_.size() &&
                tokens_[pos_ + 1].type == TokenType::Number) {
                ++pos_;
                return number(token.text == "-");
            }
            break;
        case TokenType::Word:
            if (isWord(token, "NULL")) {
                ++pos_;
                // NULL leaves v at its defaults: not a parameter, with a default-constructed
                // literal.
                return v;
            }
            fail("a value (text values are written between single quotes; an apostrophe "
                 "inside one is written twice)");
        case TokenType::QuotedIdentifier:
            break;
        }
        fail("a value");
    }

    // A number without ".", "e" or "E" becomes an integer when parseInteger accepts it; otherwise
    // it is read as a double. literalText keeps the sign and the digits as written, so "-0.10"
    // stays "-0.10".
    InsertValue number(bool negative) {
        const Token& token = tokens_[pos_++];
        InsertValue v;
        v.literalText = (negative ? "-" : "") + token.text;
        if (token.text.find_first_of(".eE") == std::string::npos) {
            if (auto i = parseInteger(v.literalText)) {
                v.literal = *i;
                return v;
            }
        }
        const auto d = parseNumber(v.literalText);
        if (!d) {
            fail("a number");
        }
        v.literal = *d;
        return v;
    }

    // Both plain and quoted identifiers are accepted, and their text is used as the tokenizer
    // gives it.
    std::string name(const char* what) {
        if (pos_ < tokens_.size() && (tokens_[pos_].type == TokenType::Word ||
                                      tokens_[pos_].type == TokenType::QuotedIdentifier)) {
            return tokens_[pos_++].text;
        }
        fail(what);
    }

    bool peekSymbol(char symbol) const {
        return pos_ < tokens_.size() && isSymbol(tokens_[pos_], symbol);
    }

    void expectSymbol(char symbol) {
        if (!peekSymbol(symbol)) {
            fail(std::string("\"") + symbol + "\"");
        }
        ++pos_;
    }

    void expectWord(const char* word) {
        if (pos_ >= tokens_.size() || !isWord(tokens_[pos_], word)) {
            fail(word);
        }
        ++pos_;
    }

    // A string token is shown in single quotes, and text longer than 40 characters is cut to 40
    // followed by "...". Past the last token, the offset is the length of the text, so the
    // reported position is one past its last character.
    [[noreturn]] void fail(const std::string& expected) const {
        std::string found = "the end of the statement";
        std::size_t offset = sql_.size();
        if (pos_ < tokens_.size()) {
            const Token& token = tokens_[pos_];
            offset = token.offset;
            found = token.type == TokenType::String ? "'" + token.text + "'" : token.text;
            if (found.size() > 40) {
                found = found.substr(0, 40) + "...";
            }
        }
        throw DriverError("42000",
                          "Syntax error in INSERT statement: expected " + expected + " but found " +
                              found + " at character " +
                              integerText(static_cast<std::int64_t>(offset + 1)),
                          native::kSyntax);
    }

    std::string_view sql_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    int parameterCount_ = 0;
    std::map<std::string, int> named_;
};

} // namespace

std::string leadingKeyword(std::string_view sql) {
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(') {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            // A line comment stops at its newline, and the next pass of the loop skips that
            // newline as whitespace.
            const auto end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end;
        } else if (sql.substr(i, 2) == "/*") {
            const auto end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    std::size_t end = i;
    while (end < sql.size() &&
           ((sql[end] >= 'a' && sql[end] <= 'z') || (sql[end] >= 'A' && sql[end] <= 'Z'))) {
        ++end;
    }
    return upperAscii(sql.substr(i, end - i));
}

InsertStatement parseInsert(std::string_view sql) {
    return Parser(sql).parse();
}

} // namespace odbcmyob
