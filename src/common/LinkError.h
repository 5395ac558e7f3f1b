#pragma once

#include <QString>
#include <exception>
#include <string>

namespace tervano {

// An error raised inside the engine. Its message is the text the user sees (in a dialog or
// the background log) and, inside a transaction's posting, the status stored on the rows.
class LinkError : public std::exception {
public:
    explicit LinkError(QString message)
        : message_(std::move(message)), utf8_(message_.toStdString()) {}

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

} // namespace tervano
