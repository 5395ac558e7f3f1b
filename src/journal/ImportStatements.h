#pragma once

#include "catalogue/ModuleCatalogue.h"

#include <QString>
#include <QStringList>

namespace tervano {

class MYOBQuery;

// The insert statements the link writes MYOB's import tables with, as text lines. Parameter
// names are the same in every edition; the column each one fills is paired by position, so in
// a company file of edition 2 the tax amounts land in the VAT columns.
//
// Editions: 0 general journals with GSTReporting; 1 with GSTBASReporting; 2 nominal journals
// with VAT names; 3 general journals without a reporting column. Any other edition throws
// LinkError, since no statement would match the company file.
namespace import {

QString transactionJournalInsertLine();
QStringList generalJournalInsertLines(int edition);
// The head of a service purchase, up to and including "values("; the currency columns only
// when the batch's last table stream was read at the first attempt.
QStringList servicePurchaseHeadLines(int edition, StreamRead streamRetried);
// The whole supplier card statement; the bank columns only where the company file has them.
QStringList supplierCardInsertLines(int edition, StreamRead streamRetried);

// Whether the general journal of the edition takes a reporting value (GSTReporting).
bool hasReportingColumn(int edition);
// Whether supplier cards of the edition take a bank account.
bool hasBankAccountColumns(int edition);

} // namespace import

// Append the journal statements to the import query's text; the caller empties it first.
void prepareTransactionJournalInsert(MYOBQuery& query);
void prepareGeneralJournalInsert(MYOBQuery& query, int edition);

} // namespace tervano
