#pragma once

#include "catalogue/ModuleCatalogue.h"
#include "journal/CreditTerms.h"

#include <QString>
#include <QStringList>

namespace tervano {

class DateText;
class MYOBQuery;
class StagedRow;
class StagingDatabase;

// The MYOB payment terms of a credit term of the staged batch (its CREDITTERMS table): the
// first row found for the term, translated; 0, 0 and 0 when the batch does not carry it.
// Errors of the staging database go to the caller.
CreditTerms getCreditTerms(const StagingDatabase& staging, const QString& creditTerm);

// The supplier card of one FINANCIALSUPPLIERS row: empties the import query, writes the card
// statement for the edition and stream flag, and sets every parameter. Staged nulls are sent
// as empty text. cardId is the supplier's MYOB card id, or "*None". A value longer than MYOB
// holds refuses the card (LinkError with the plain message) before anything is sent. Returns
// the texts whose stored form differs from them.
QStringList writeSupplierCard(MYOBQuery& query, const StagedRow& row, int edition,
                              StreamRead streamRetried, const CreditTerms& terms,
                              const QString& cardId, const DateText& dates);

} // namespace tervano
