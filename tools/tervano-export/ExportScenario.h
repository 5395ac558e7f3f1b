#pragma once

#include "ExportBatch.h"

#include <QJsonObject>

namespace tervano::exporter {

// A readable description of one batch, for tests and demos:
//
//   {"prefix": "ACC", "batch": "1047", "date": "2026-03-12",
//    "older": false, "damage": "truncated:FINANCIALSALESINVOICES",
//    "tables": {
//      "FINANCIALSALESINVOICES": [
//        {"INVOICENUMBER": "INV1007", "TRANSACTIONDATE": "2026-03-12",
//         "FINANCIALINCOME": 100.0, "FINANCIALTAX": 15.0}],
//      "FINANCIALJOBISSUES": [],
//      "CREDITTERMS": [{"CREDITTERM": "30 Days", "TERMDAYS": 30,
//                       "TERMDAYSFROM": "Invoice Date"}]}}
//
// Each row names the columns it cares about; every other column gets the sensible value of
// TableBuilder. Dates are yyyy-MM-dd, dates and times ISO 8601, null is a null value. A
// table that is not listed (or listed as null) leaves its batch file field empty; an empty
// list gives a stream without rows. prefix, batch, date, older and damage are optional.
struct Scenario {
    BatchIdentity identity;
    WriteOptions options;
    QJsonObject tables;
};

// Throws LinkError for a malformed scenario.
Scenario readScenario(const QJsonObject& json);
// Adds the scenario's tables to the writer; throws LinkError for an unknown table or column.
void fillScenario(BatchWriter& writer, const Scenario& scenario);

} // namespace tervano::exporter
