#pragma once

#include <stdexcept>
#include <string>

namespace odbcmyob {

// Every refusal inside the driver: the entry point that catches it turns it into SQL_ERROR
// and one diagnostic record with this state, native number and message.
class DriverError : public std::runtime_error {
public:
    DriverError(std::string sqlState, std::string message, int native = 0)
        : std::runtime_error(message), sqlState_(std::move(sqlState)), native_(native) {}

    const std::string& sqlState() const { return sqlState_; }
    int native() const { return native_; }

private:
    std::string sqlState_;
    int native_;
};

// Native error numbers, so that a caller can tell MYOB's refusals apart without parsing text.
namespace native {
inline constexpr int kAccountNotPostable = 101;
inline constexpr int kAccountRequired = 102;
inline constexpr int kTaxCodeNotFound = 103;
inline constexpr int kJobNotFound = 104;
inline constexpr int kCardNotFound = 105;
inline constexpr int kOutOfBalance = 106;
inline constexpr int kInvalidValue = 107;
inline constexpr int kCurrencyNotFound = 108;
inline constexpr int kDuplicateCard = 109;
inline constexpr int kTextTooLong = 110;
inline constexpr int kSyntax = 201;
inline constexpr int kNotSupported = 202;
inline constexpr int kLogin = 301;
inline constexpr int kCompanyFile = 302;
inline constexpr int kLocked = 303;
inline constexpr int kInjected = 900;
} // namespace native

} // namespace odbcmyob
