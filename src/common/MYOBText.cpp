/*
 * Turns text into the form a MYOB company file stores, counts it the way MYOB counts characters,
 * and refuses values longer than a field allows. myobFieldText chains these steps: myobStoredText
 * replaces characters, myobLength counts the result, and a LinkError carries the too-long message.
 * myobAccountText separately rewrites five-digit account numbers into the dashed form.
 */
#include "common/MYOBText.h"

#include "common/AnsiCodec.h"
#include "common/LinkError.h"

#include <algorithm>

namespace tervano {

namespace {

bool isControl(char16_t c) {
    // C0 controls, DEL, and the C1 range from U+0080 to U+009F.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

} // namespace

QString myobStoredText(const QString& text) {
    QString stored;
    stored.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A surrogate pair is one character beyond U+FFFF. Both halves are consumed, so the
            // pair yields a single "?".
            ++i; // one character, one "?"
            stored.append(QLatin1Char('?'));
        } else if (isControl(c)) {
            stored.append(QLatin1Char(' '));
        } else if (!isAnsiCharacter(c)) {
            stored.append(QLatin1Char('?'));
        } else {
            stored.append(QChar(c));
        }
    }
    return stored;
}

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        if (isControl(c.unicode())) {
            return true;
        }
    }
    return false;
}

bool hasCharacterOutsideCodePage1252(const QString& text) {
    for (const QChar c : text) {
        if (!isControl(c.unicode()) && !isAnsiCharacter(c.unicode())) {
            return true;
        }
    }
    return false;
}

qsizetype myobLength(const QString& text) {
    qsizetype length = text.size();
    // Each pair found lowers the count by one. "a" plus one emoji is three UTF-16 units but counts
    // as 2.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            --length;
            ++i;
        }
    }
    return length;
}

QString myobFieldTooLongMessage(const MYOBField& field, const QString& value) {
    return QStringLiteral("%1 \"%2\" is longer than the %3 characters MYOB holds; shorten it "
                          "in the ERP and send it again")
        .arg(QLatin1String(field.name), value)
        .arg(field.limit);
}

QString myobFieldText(const MYOBField& field, const QString& text) {
    QString stored = myobStoredText(text);
    // The length is taken of the stored form, after replacements, while the message quotes the
    // text as it was given.
    if (myobLength(stored) > field.limit) {
        throw LinkError(myobFieldTooLongMessage(field, text));
    }
    return stored;
}

QString myobAccountText(const QString& number) {
    QString digits = number.trimmed();
    digits.remove(QLatin1Char('-'));
    if (digits.size() != 5 || !std::all_of(digits.cbegin(), digits.cend(),
                                           [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return number;
    }
    // "1-1300" and "11300" both become "1-1300". "1-130" has only four digits and comes back
    // unchanged.
    return digits.left(1) + QLatin1Char('-') + digits.mid(1);
}

} // namespace tervano
