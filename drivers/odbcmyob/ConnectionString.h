#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace odbcmyob {

// The attributes of an ODBC connection string: KEY=value pairs separated by ";", keys without
// regard to letter case and surrounding blanks, a value either plain (up to the next ";") or
// in braces ({...}, where "}}" stands for one closing brace), so that a value may itself hold
// ";" or braces.
class ConnectionAttributes {
public:
    static ConnectionAttributes parse(std::string_view text);

    std::optional<std::string> get(std::string_view key) const;
    std::string value(std::string_view key) const { return get(key).value_or(std::string()); }
    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

} // namespace odbcmyob
