/*
 * Builds the text of one MYOB service-purchase insert statement a staging row at a time, together
 * with the amounts each value line carries. The first addRow on an empty statement captures the
 * purchase's header and head lines; every addRow then appends one value group and updates the
 * running totals in the header and the per-line amounts. finish then moves the amounts to
 * finishedAmounts, cuts a statement that is too long down to a single totals line, closes it with
 * ")" and hands the lines over. finish empties the statement, so the next addRow begins a new
 * purchase.
 */
#include "journal/PurchaseStatement.h"

#include "common/MYOBText.h"
#include "common/NumberText.h"
#include "journal/ImportStatements.h"
#include "journal/RoundAmount.h"

namespace tervano {

namespace {

// The line after which the value groups begin: addRow checks it to choose the header-carrying
// group, and finish cuts back to it.
const QString kValuesLine = QStringLiteral("values(");

// Null or invalid gives empty text, which hasLineWithoutAccount reports; otherwise the
// whole-number form, so 4100 is written "4100".
QString accountText(const QVariant& account) {
    return account.isValid() && !account.isNull() ? QString::number(account.toLongLong())
                                                  : QString();
}

// MYOB reads a rate of 0 as no rate at all; the purchase then goes in at par.
double rateOrPar(double rate) {
    return rate == 0.0 ? 1.0 : rate;
}

// Ends in an open comma: the caller appends the line's own values and the closing parenthesis.
QString headerValues(const QString& supplier, const QString& cardId, const QString& number,
                     const QString& date, const QString& suppliersNumber) {
    return QLatin1Char('(') + quotedValue(supplier) + QLatin1Char(',') + quotedValue(cardId) +
           QLatin1Char(',') + quotedValue(number) + QLatin1Char(',') + quotedValue(date) +
           QLatin1Char(',') + quotedValue(suppliersNumber) + QStringLiteral(",0,'A',");
}

// For example, supplier Acme and purchase 55 give "Acme - 55".
QString purchaseMemo(const PurchaseRow& row) {
    return row.supplier + QStringLiteral(" - ") + row.purchaseNumber;
}

} // namespace

// Works one UTF-16 unit at a time, so a character outside the basic plane becomes two blanks.
QString cleanText(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        const bool keep =
            (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!keep) {
            c = QLatin1Char(' ');
        }
    }
    return result;
}

// Doubling comes after the conversion, so the apostrophes doubled are those of the stored form; a
// stored O'Brien is written 'O''Brien'.
QString quotedValue(const QString& text) {
    QString doubled = myobStoredText(text);
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

void PurchaseStatement::addRow(const PurchaseRow& row, int edition, StreamRead streamRetried) {
    // Freight is rounded once per row and written on every value line, but the amounts keep only
    // the first row's freight.
    const double freightCost = roundAmount(2, row.freightCost);
    const double freightTax = roundAmount(2, row.freightTax);
    if (lines_.isEmpty()) {
        header_ = PurchaseHeader{
            row.supplier,
            row.cardId,
            row.purchaseNumber,
            row.purchaseDate,
            row.suppliersNumber,
            0.0,
            0.0,
            row.taxCode,
            numberText(freightCost),
            numberText(freightTax + freightCost),
            numberText(freightTax),
            row.freightTaxCode,
            row.currencyCode,
            row.exchangeRate,
            accountText(row.account),
        };
        streamRetried_ = streamRetried;
        lines_ = import::servicePurchaseHeadLines(edition, streamRetried);
        amounts_ = PurchaseAmounts{};
        amounts_.freightExTax = freightCost;
        amounts_.freightIncTax = freightTax + freightCost;
        amounts_.freightTax = freightTax;
        amounts_.freightTaxCode = row.freightTaxCode;
        amounts_.number = row.purchaseNumber;
        amounts_.date = row.purchaseDate;
        amounts_.memo = myobStoredText(purchaseMemo(row));
    }

    // Only the group directly after the values( line opens with the header values; each later
    // group opens with a comma and blank header fields.
    QString line = lines_.constLast() == kValuesLine
                       ? headerValues(row.supplier, row.cardId, row.purchaseNumber,
                                      row.purchaseDate, row.suppliersNumber)
                       : QStringLiteral(",('','','','','',0,'',");
    // The running totals add the raw cost and tax, not the rounded tax written on the line; the
    // totals line is made from them.
    header_.totalCost += row.cost;
    header_.totalTax += row.tax;

    const double tax = roundAmount(2, row.tax);
    // The amounts match what the line writes: cost 100 and tax 15.004 record tax 15 and incTax
    // 115.
    amounts_.lines.append({accountText(row.account), row.cost, tax + row.cost, tax, row.taxCode});
    QStringList values{
        quotedValue(cleanText(row.description)),
        accountText(row.account),
        numberText(row.cost),
        numberText(tax + row.cost),
        quotedValue(row.taxCode),
        numberText(tax),
        numberText(freightCost),
        numberText(freightTax + freightCost),
        quotedValue(row.freightTaxCode),
        numberText(freightTax),
        quotedValue(purchaseMemo(row)),
    };
    // Currency and rate follow only on a first attempt, matching head lines chosen with the same
    // flag.
    if (streamRetried == StreamRead::FirstAttempt) {
        values.append(quotedValue(row.currencyCode));
        values.append(numberText(rateOrPar(row.exchangeRate)));
    }
    line += values.join(QLatin1Char(',')) + QLatin1Char(')');
    lines_.append(line);
}

// Uses the first row's account, tax codes and freight, and the stream flag saved when the
// statement began.
void PurchaseStatement::addPurchaseTotalsLine() {
    const PurchaseHeader& h = header_;
    QStringList values{
        quotedValue(QStringLiteral("Totals for Purchase Invoice of 100 lines or more")),
        h.account,
        numberText(h.totalCost),
        numberText(h.totalCost + h.totalTax),
        quotedValue(h.taxCode),
        numberText(h.totalTax),
        h.freightExTax,
        h.freightIncTax,
        quotedValue(h.freightTaxCode),
        h.freightTax,
        // Quoted like every other memo: a purchase number such as INV-55 written bare would
        // not be a value at all.
        quotedValue(h.purchaseNumber),
    };
    if (streamRetried_ == StreamRead::FirstAttempt) {
        values.append(quotedValue(h.currencyCode));
        values.append(numberText(rateOrPar(h.exchangeRate)));
    }
    lines_.append(headerValues(h.supplierName, h.cardId, h.purchaseNumber, h.purchaseDate,
                               h.suppliersNumber) +
                  values.join(QLatin1Char(',')) + QLatin1Char(')'));
}

// The amounts are taken before any cutting, so a statement sent in full keeps one entry per value
// line.
QStringList PurchaseStatement::finish() {
    finished_ = amounts_;
    amounts_ = PurchaseAmounts{};
    // Six head lines and 101 value lines make 107 lines, more than 106, so the statement is cut.
    if (lines_.size() > kMaxLinesSentInFull) {
        qsizetype valuesAt = -1;
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            if (lines_.at(i).compare(kValuesLine, Qt::CaseInsensitive) == 0) {
                valuesAt = i;
                break;
            }
        }
        if (valuesAt >= 0) {
            // Drops every value group; the totals line then follows the values( line directly, so
            // it opens with the header values.
            lines_.resize(valuesAt + 1);
            addPurchaseTotalsLine();
            const PurchaseHeader& h = header_;
            finished_.lines = {
                {h.account, h.totalCost, h.totalCost + h.totalTax, h.totalTax, h.taxCode}};
            // The memo becomes the purchase number, as the totals line writes it, while the
            // freight amounts stay those of the first row.
            finished_.memo = myobStoredText(h.purchaseNumber);
        }
    }
    lines_.append(QStringLiteral(")"));
    QStringList finished;
    // The swap leaves lines_ empty, so the next addRow captures a new header.
    finished.swap(lines_);
    return finished;
}

// header_ and finished_ stay; the header is replaced at the next first row.
void PurchaseStatement::clear() {
    lines_.clear();
    amounts_ = PurchaseAmounts{};
}

} // namespace tervano
