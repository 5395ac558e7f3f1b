/*
 * Resolves ERP cost centres and tax codes to MYOB account numbers, jobs and tax codes. Each lookup
 * finds the code's row through MappingTable::findCode and reads one field of that row. The
 * resolver holds references to the two tables, so the tables must outlive it. The free functions
 * check, before a run, that every tax code row has a MYOB code, and report when one does not.
 */
#include "mapping/MappingResolver.h"

#include "common/TextHelpers.h"
#include "common/UserInterface.h"

#include <limits>

namespace tervano {

MappingResolver::MappingResolver(const MappingTable& accounts, const MappingTable& taxCodes,
                                 bool useJobNo)
    : accounts_(accounts), taxCodes_(taxCodes), useJobNo_(useJobNo) {}

namespace {

// Results are text even when empty: a null text would reach MYOB as a null parameter.
QString asText(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// A whole decimal number of ASCII digits that fits a 32-bit signed integer; null otherwise.
QVariant decimalInteger(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    qint64 number = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return {};
        }
        // The limit is tested after each digit, so number never exceeds 2147483647 * 10 + 9 and
        // the qint64 cannot overflow. For example, "2147483647" fits, while "2147483648" gives
        // null.
        number = number * 10 + (c.unicode() - u'0');
        if (number > std::numeric_limits<qint32>::max()) {
            return {};
        }
    }
    return static_cast<qint32>(number);
}

} // namespace

QVariant MappingResolver::getMYOBAccountNumber(const QString& costCentre) const {
    const int row = accounts_.findCode(costCentre);
    if (row < 0) {
        return {};
    }
    QString code = accounts_.text(row, MappingTable::kMYOBCodeField);
    // A code of "1-2345" becomes "12345" and gives 12345. A code of "12A", or one left empty,
    // gives null.
    code.remove(QLatin1Char('-'));
    return decimalInteger(code);
}

QString MappingResolver::getMYOBJob(const QString& costCentre) const {
    if (!useJobNo_) {
        // With jobs off, every cost centre gives empty text without the table being consulted.
        return asText({});
    }
    const int row = accounts_.findCode(costCentre);
    return asText(row < 0 ? QString() : accounts_.text(row, MappingTable::kMYOBJobField));
}

QString MappingResolver::getMYOBTaxCode(const QString& taxCode) const {
    const int row = taxCodes_.findCode(taxCode);
    return asText(row < 0 ? QString() : taxCodes_.text(row, MappingTable::kMYOBCodeField));
}

bool taxCodeMappingComplete(const MappingTable& taxCodes) {
    // An empty mapping counts as incomplete, so a run cannot start with no tax codes mapped.
    if (taxCodes.rowCount() == 0) {
        return false;
    }
    for (int row = 0; row < taxCodes.rowCount(); ++row) {
        // A row whose MYOB code is empty after trimControls makes the mapping incomplete.
        if (trimControls(taxCodes.text(row, MappingTable::kMYOBCodeField)).isEmpty()) {
            return false;
        }
    }
    return true;
}

bool checkTaxCodeMapping(const MappingTable& taxCodes, UserInterface& ui) {
    if (taxCodeMappingComplete(taxCodes)) {
        return false;
    }
    const QString& message = kMapTaxCodesFirst;
    if (ui.isBackground()) {
        ui.addToBackgroundLog(QStringLiteral("Error: ") + message);
    } else {
        ui.showInformation(message);
    }
    return true;
}

} // namespace tervano
