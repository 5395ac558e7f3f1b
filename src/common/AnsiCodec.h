#pragma once

#include <QByteArray>
#include <QString>

namespace tervano {

// The single-byte texts of table files and logs are in the Windows ANSI code page (1252),
// which the files exchanged with the ERP use. Characters outside it become '?'.
QString decodeAnsi(const char* data, qsizetype size);
inline QString decodeAnsi(const QByteArray& bytes) {
    return decodeAnsi(bytes.constData(), bytes.size());
}
QByteArray encodeAnsi(const QString& text);
// Whether code page 1252 has the character (a UTF-16 unit; surrogates never).
bool isAnsiCharacter(char16_t c);

} // namespace tervano
