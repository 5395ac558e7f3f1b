#pragma once

#include "ExportBatch.h"

#include <QStringList>

namespace tervano::exporter {

struct GenerateOptions {
    quint64 seed = 1;
    // Transactions per module (a supplier card counts as one).
    int transactions = 20;
    // When above 0: this many staging rows in all, spread evenly over the modules, instead
    // of a number of transactions.
    qint64 totalRows = 0;
    // Staging table names, or the same without "FINANCIAL"; empty for all nineteen modules.
    QStringList modules;
    bool older = false;
};

// Resolves module names given on the command line; throws LinkError for an unknown one.
QStringList resolveModules(const QStringList& names);

// Fills the writer with a deterministic batch: the same options and identity give the same
// bytes. Every transaction balances (each row carries its amount to a debit and a credit
// cost centre); purchases and supplier cards name the same suppliers; the credit terms the
// suppliers use are always included.
void generateBatch(BatchWriter& writer, const GenerateOptions& options);

} // namespace tervano::exporter
