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
inline constexpr int AccountNotPostable = 101;
inline constexpr int AccountRequired = 102;
inline constexpr int TaxCodeNotFound = 103;
inline constexpr int JobNotFound = 104;
inline constexpr int CardNotFound = 105;
inline constexpr int OutOfBalance = 106;
inline constexpr int InvalidValue = 107;
inline constexpr int CurrencyNotFound = 108;
inline constexpr int DuplicateCard = 109;
inline constexpr int TextTooLong = 110;
inline constexpr int Syntax = 201;
inline constexpr int NotSupported = 202;
inline constexpr int Login = 301;
inline constexpr int CompanyFile = 302;
inline constexpr int Locked = 303;
inline constexpr int Injected = 900;
} // namespace native

} // namespace odbcmyob
