#pragma once

#include <QString>

namespace tervano {

class MYOBConnection;
class StagingDatabase;
class UserInterface;

// Checks of MYOB's cards against the suppliers of the staged batch, made before a batch is
// posted. Each reports what the user must correct in MYOB and returns true when it found a
// problem; the caller stops the run. Driver and staging database errors reach the caller.

// Suppliers of the staged purchase invoices that MYOB also holds as customers, all of them
// in one message; one MYOB query per distinct supplier.
bool checkSuppliersAreCustomers(const StagingDatabase& staging, MYOBConnection& myob,
                                UserInterface& ui);

// The first supplier of the staged purchase invoices or receipts (every row, in the order
// returned) that MYOB holds twice with the same name and card id.
bool checkDuplicateSuppliers(const StagingDatabase& staging, MYOBConnection& myob,
                             UserInterface& ui);

QString suppliersAreCustomersHeading();
QString duplicateSupplierMessage(const QString& supplier);

} // namespace tervano
