#pragma once

namespace tervano {

class MYOBQuery;

// Stops a composed line before it reaches MYOB when one of its parameters is null: throws
// LinkError "Null value in parameter: " + the parameter's name. Currency codes are left out
// (any parameter whose name, in capitals, contains CURRENCYCODE): an empty one means the
// company file's own currency.
void checkNullParameters(const MYOBQuery& query);

} // namespace tervano
