#pragma once

#include <QString>

namespace tervano {

// Text as a MYOB company file holds it: control characters (NUL, line breaks, tabs and the
// like) become blanks, so that nothing cuts a value short or ends a statement; characters
// outside Windows code page 1252 become "?", as MYOB stores them. Everything the link sends
// to MYOB goes through this, and everything it compares with what MYOB holds is compared in
// this form, so that a name once sent is found again.
QString myobStoredText(const QString& text);

// An account number as MYOB lists it and a bookkeeper writes it, "1-1300": the link posts it
// as its five digits (11300), and a mapping may hold either form. Anything else as given.
QString myobAccountText(const QString& number);

// Whether the text holds a control character, or a character that code page 1252 lacks.
bool hasControlCharacter(const QString& text);
bool hasCharacterOutsideCodePage1252(const QString& text);

// A MYOB field as its import documentation names it, with the most characters it holds.
struct MYOBField {
    const char* name;
    int limit;
};

namespace myobfield {
inline constexpr MYOBField kMemo{"Memo", 255};
inline constexpr MYOBField kDescription{"Description", 255};
inline constexpr MYOBField kSupplierName{"Co./Last Name", 50};
inline constexpr MYOBField kCardId{"Card ID", 15};
inline constexpr MYOBField kPurchaseNumber{"Purchase No.", 8};
inline constexpr MYOBField kSupplierInvoiceNumber{"Supplier Invoice No.", 20};
inline constexpr MYOBField kJob{"Job", 15};
inline constexpr MYOBField kTaxCode{"Tax Code", 3};
inline constexpr MYOBField kCurrencyCode{"Currency Code", 3};
// The lines of one address together, with a line break (two characters) between two lines.
inline constexpr MYOBField kAddressLines{"Address lines", 255};
inline constexpr MYOBField kAddressField{"Address", 255};
inline constexpr MYOBField kBankAccountNumber{"Bank Account Number", 20};
inline constexpr MYOBField kBankAccountName{"Bank Account Name", 32};
} // namespace myobfield

// The number of characters MYOB counts in a text (a character beyond U+FFFF counts once).
qsizetype myobLength(const QString& text);

// The message for a value MYOB cannot hold whole.
QString myobFieldTooLongMessage(const MYOBField& field, const QString& value);

// The text in its stored form, or LinkError with MYOBFieldTooLongMessage when that is longer
// than the field holds: MYOB would refuse or cut it, and a cut value is never found again.
QString myobFieldText(const MYOBField& field, const QString& text);

} // namespace tervano
