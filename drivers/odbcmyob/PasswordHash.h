#pragma once

#include <string>

namespace odbcmyob {

// Company files keep a salted, iterated SHA-256 of each user's password, never the password.
std::string makeSalt();
std::string hashPassword(const std::string& salt, const std::string& password);
std::string sha256Hex(const std::string& data);

} // namespace odbcmyob
