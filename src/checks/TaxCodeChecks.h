#pragma once

#include <QString>

namespace tervano {

class MYOBConnection;
class UserInterface;

// Tax codes (VAT codes in edition 2) that lack the account their tax is booked to, collected
// or paid: MYOB's import fails on them without saying why. reportFiles every such code in one
// message (a code without either account gives two lines, the collected one first) and
// returns true when there was one; a company file of edition 3 has nothing to check. Driver
// errors reach the caller.
bool checkTaxCodeAccounts(MYOBConnection& myob, UserInterface& ui);

// The heading of that message for the edition.
QString taxCodeAccountsHeading(int edition);

} // namespace tervano
